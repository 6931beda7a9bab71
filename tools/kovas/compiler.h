// The movie compiler: ActionScript sources to a SWF file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parser.h"

namespace kovas {

// Command-line settings; each one set here overrides the #movie directive.
struct CompileOptions {
  std::optional<int> swfVersion;  // 6..9
  std::optional<int> width, height;  // pixels
  std::optional<double> frameRate;
  std::optional<uint32_t> background;  // 0xRRGGBB
  bool uncompressed = false;  // FWS instead of zlib-compressed CWS
};

struct SourceFile {
  std::string path;
  std::string text;
};

// Compiles the sources in order into one movie. Throws CompileError (bad source or unreadable
// embedded picture).
std::vector<uint8_t> compileMovie(const std::vector<SourceFile>& sources, const CompileOptions& options,
                                  const FileLoader& load);

// Reads files from disk, for FileLoader.
std::optional<std::string> readFile(const std::string& path);

}  // namespace kovas
