// kovas SOURCE.as... -o OUT.swf [--swf-version N] [--size WxH] [--rate FPS] [--background RRGGBB]
//                               [--uncompressed]
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "compiler.h"

int main(int argc, char** argv) {
  CLI::App app{"kovas: compiles ActionScript 1/2 sources into a SWF movie"};
  std::vector<std::string> sources;
  std::string output, size, background;
  kovas::CompileOptions options;
  int version = 0;
  double rate = 0;
  app.add_option("sources", sources, "ActionScript source files, compiled in order")->required();
  app.add_option("-o", output, "SWF file to write")->required();
  auto* versionOpt = app.add_option("--swf-version", version, "SWF version 6 to 9")->check(CLI::Range(6, 9));
  auto* sizeOpt = app.add_option("--size", size, "stage size in pixels, WxH");
  auto* rateOpt = app.add_option("--rate", rate, "frames per second")->check(CLI::Range(0.01, 255.99));
  auto* backgroundOpt = app.add_option("--background", background, "background colour RRGGBB");
  app.add_flag("--uncompressed", options.uncompressed, "write FWS (uncompressed) instead of CWS");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (*versionOpt) options.swfVersion = version;
  if (*rateOpt) options.frameRate = rate;
  if (*sizeOpt) {
    unsigned w = 0, h = 0;
    char extra = 0;
    if (std::sscanf(size.c_str(), "%ux%u%c", &w, &h, &extra) != 2 || w < 1 || h < 1 || w > 8191 || h > 8191) {
      std::cerr << "kovas: --size must be WxH with each side from 1 to 8191, e.g. 550x400\n";
      return 2;
    }
    options.width = int(w);
    options.height = int(h);
  }
  if (*backgroundOpt) {
    std::string hex = !background.empty() && background[0] == '#' ? background.substr(1) : background;
    char* end = nullptr;
    unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (hex.size() != 6 || *end) {
      std::cerr << "kovas: --background must be RRGGBB, e.g. FFFFFF\n";
      return 2;
    }
    options.background = uint32_t(v);
  }

  std::vector<kovas::SourceFile> files;
  for (const auto& path : sources) {
    auto text = kovas::readFile(path);
    if (!text) {
      std::cerr << path << ":1:1: cannot read source file\n";
      return 1;
    }
    files.push_back({path, *text});
  }
  std::vector<uint8_t> swf;
  try {
    swf = kovas::compileMovie(files, options, kovas::readFile);
  } catch (const kovas::CompileError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(swf.data()), std::streamsize(swf.size()));
  out.close();
  if (!out) {
    std::cerr << "kovas: cannot write " << output << "\n";
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
