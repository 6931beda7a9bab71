#include "atomic_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "package/file_io.h"
#include "platform.h"
#include "tool_error.h"
#include "utf8_path.h"

namespace kov::kovpack {
namespace {

std::filesystem::path temporarySibling(const std::filesystem::path& target) {
  std::random_device random;
  const unsigned long long tag = (static_cast<unsigned long long>(random()) << 32) ^ random();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", tag);
  std::filesystem::path name = target.filename();
  name += suffix;
  return target.parent_path() / name;
}

// Empty on success, else the reason.
std::string writeParts(const std::filesystem::path& path,
                       const std::vector<std::span<const std::uint8_t>>& parts) {
  errno = 0;
  std::FILE* file = openFile(path, "wb");
  if (file == nullptr) return errno ? std::strerror(errno) : "cannot create the file";
  std::string reason;
  for (const auto& part : parts) {
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), file) != part.size()) {
      reason = errno ? std::strerror(errno) : "write failed";
      break;
    }
  }
  if (std::fclose(file) != 0 && reason.empty())
    reason = errno ? std::strerror(errno) : "write failed";
  return reason;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& target,
                         const std::vector<std::span<const std::uint8_t>>& parts) {
  const std::filesystem::path temporary = temporarySibling(target);
  std::string reason = writeParts(temporary, parts);
  if (reason.empty()) reason = replaceFile(temporary, target);
  if (!reason.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw ToolError("cannot write '" + pathToUtf8(target) + "': " + reason);
  }
}

}  // namespace kov::kovpack
