// Files and folders for Windows tests: a fresh folder under the temporary directory that is
// removed with everything below it, and whole-file helpers.
#pragma once
#include <string>
#include <vector>

namespace kov::test {

class TempDirectory {
 public:
  // "<temp>\<prefix>-<process id>-<n>", created empty.
  explicit TempDirectory(const std::wstring& prefix = L"kov-test");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // Without a trailing separator.
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Deletes the folder and everything below it.
void removeTree(const std::wstring& directory);
// Names (not "." or "..") in the folder that match the pattern, in the file system's order.
std::vector<std::wstring> listDirectory(const std::wstring& directory, const std::wstring& pattern);

bool writeBinaryFile(const std::wstring& path, const std::vector<unsigned char>& bytes);
bool writeTextFile(const std::wstring& path, const std::string& bytes);
// Empty when the file cannot be read.
std::vector<unsigned char> readBinaryFile(const std::wstring& path);

}  // namespace kov::test
