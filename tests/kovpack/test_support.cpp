#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "package/package_reader.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace kov::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  path_ = fs::temp_directory_path() /
          ("kovpack-test-" + std::to_string(random()) + std::to_string(random()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write(std::string_view name, std::string_view content) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary);
  stream.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!stream) throw std::runtime_error("cannot write test file " + file.string());
  return file;
}

fs::path TempDir::write(std::string_view name, const Bytes& content) const {
  return write(name,
               std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes readBytes(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read test file " + path.string());
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool decodeBytes(const Bytes& package, Project& project) {
  TempDir dir;
  const fs::path file = dir.write("package.bin", package);
  PackageReader reader;
  return reader.open(file, "rb") && decodePackage(reader, project);
}

namespace {

std::string readText(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

#ifdef _WIN32
// cmd.exe takes the whole line in quotes; each argument is quoted for the C runtime.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }
#else
std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}
#endif

}  // namespace

ToolRun runTool(const fs::path& executable, const std::vector<std::string>& args) {
  TempDir dir;
  std::string command = quoted(executable.string());
  for (const std::string& arg : args) command += " " + quoted(arg);
  command += " >" + quoted((dir / "out").string()) + " 2>" + quoted((dir / "err").string());
#ifdef _WIN32
  command = "\"" + command + "\"";
#endif
  ToolRun run;
  const int status = std::system(command.c_str());
#ifdef _WIN32
  run.status = status;
#else
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  run.out = readText(dir / "out");
  run.err = readText(dir / "err");
  return run;
}

}  // namespace kov::test
