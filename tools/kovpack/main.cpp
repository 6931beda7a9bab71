// kovpack: builds title executables from a manifest, inspects them, and prints the package
// format settings. Exit status: 0 success, 1 failure (one line on stderr), 2 usage error.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "build_command.h"
#include "report_command.h"
#include "platform.h"
#include "settings_command.h"
#include "tool_error.h"
#include "utf8_path.h"

namespace {

using namespace kov::kovpack;

int run(int argc, char** argv) {
  CLI::App app{"kovpack: packages a Flash title into a projector executable"};
  app.require_subcommand(1);

  std::string manifest, output, projector;
  bool sideFile = false;
  CLI::App* build =
      app.add_subcommand("build", "Build a title executable (or side file) from a manifest");
  build->add_option("MANIFEST", manifest, "Title manifest (JSON)")->required();
  build->add_option("-o,--output", output, "Output file")->required();
  CLI::Option* projectorOption = build->add_option(
      "--projector", projector, "Projector to copy (default: projector.exe beside kovpack)");
  build
      ->add_flag("--side-file", sideFile,
                 "Write the package alone (marker + package), as a side file")
      ->excludes(projectorOption);

  std::string file;
  bool inspectJson = false, reveal = false;
  CLI::App* inspect =
      app.add_subcommand("inspect", "Print the package of a title executable or side file");
  inspect->add_option("FILE", file, "Title executable or side file")->required();
  inspect->add_flag("--json", inspectJson, "One JSON object");
  inspect->add_flag("--reveal", reveal, "Show protected values and the password");

  bool settingsJson = false;
  CLI::App* settings = app.add_subcommand("settings", "Print the package format build settings");
  settings->add_flag("--json", settingsJson, "One JSON object");

  const std::vector<std::string> args = utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }

  if (build->parsed()) {
    BuildRequest request{pathFromUtf8(manifest), pathFromUtf8(output), std::nullopt, sideFile};
    if (!projector.empty()) request.projector = pathFromUtf8(projector);
    runBuild(request, std::cout);
  } else if (inspect->parsed()) {
    runInspect({pathFromUtf8(file), inspectJson, reveal}, std::cout);
  } else {
    runSettings(settingsJson, std::cout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const ToolError& error) {
    std::cerr << "kovpack: " << error.what() << '\n';
  } catch (const std::exception& error) {
    std::cerr << "kovpack: internal error: " << error.what() << '\n';
  }
  return 1;
}
