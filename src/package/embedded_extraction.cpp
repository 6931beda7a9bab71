#include "embedded_extraction.h"

#include <system_error>

#include "file_io.h"

namespace kov {
namespace {

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

std::u16string withTrailingSeparator(std::u16string directory) {
  if (directory.back() != u'\\' && directory.back() != u'/') directory.push_back(kSeparator);
  return directory;
}

std::u16string currentDirectory() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::u16string() : current.u16string();
}

}  // namespace

void extractToFile(const Project& project, const std::u16string& name, const std::u16string& path) {
  if (name.empty() || path.empty()) return;
  const StoredBlob* file = project.findEmbeddedFile(name);
  Bytes plain;
  if (file == nullptr || !file->plainCopy(plain)) return;
  writeWholeFile(std::filesystem::path(path), plain);
}

void extractAllToDirectory(const Project& project, const std::u16string& directory) {
  if (directory.empty()) return;
  const std::u16string prefix = withTrailingSeparator(directory);
  for (const auto& [name, blob] : project.embeddedFiles) extractToFile(project, name, prefix + name);
}

void extractToCurrentDirectory(const Project& project, const std::u16string& name,
                               const std::u16string& fileName) {
  if (name.empty() || fileName.empty()) return;
  const std::u16string current = currentDirectory();
  if (current.empty()) return;
  extractToFile(project, name, withTrailingSeparator(current) + fileName);
}

void extractAllToCurrentDirectory(const Project& project) {
  extractAllToDirectory(project, currentDirectory());
}

bool embeddedFileAsText(const Project& project, const std::u16string& name, std::u16string& text) {
  text.clear();
  const StoredBlob* file = project.findEmbeddedFile(name);
  Bytes plain;
  if (file == nullptr || !file->plainCopy(plain)) return false;
  for (std::uint8_t byte : plain) {
    if (byte == 0) break;
    text.push_back(static_cast<char16_t>(byte));
  }
  return true;
}

}  // namespace kov
