// Scratch folders, small files and running the kovpack executable for the packager's tests.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "package/bytes.h"
#include "package/package_writer.h"
#include "package/project.h"

namespace kov::test {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Writes a file (creating folders) and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view content) const;
  std::filesystem::path write(std::string_view name, const Bytes& content) const;

 private:
  std::filesystem::path path_;
};

Bytes bytesOf(std::string_view text);
Bytes readBytes(const std::filesystem::path& path);

// Decodes a package (without marker) with the projector's reader; false when it does not decode.
bool decodeBytes(const Bytes& package, Project& project);

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `executable` with the arguments and captures its exit status and output.
ToolRun runTool(const std::filesystem::path& executable, const std::vector<std::string>& args);

}  // namespace kov::test
