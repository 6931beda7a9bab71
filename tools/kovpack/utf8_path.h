// File system paths to and from UTF-8, the encoding of kovpack's command line, manifest and
// output on every platform.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kov::kovpack {

inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string pathToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace kov::kovpack
