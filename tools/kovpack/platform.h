// What kovpack needs from the operating system beyond the C++ library.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kov::kovpack {

// The program arguments in UTF-8 (on Windows taken from the wide command line).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// The running executable's own path; empty when the system does not tell.
std::optional<std::filesystem::path> executablePath();

// Moves `from` over `to` in one step, replacing an existing file. Empty on success, else the
// system's reason.
std::string replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kov::kovpack
