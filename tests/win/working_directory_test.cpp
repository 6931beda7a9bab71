// The per-run working directory: its name, the module files written into it, and its removal.
#include "app/working_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "package/scrambling.h"

namespace kov::app {
namespace {

struct NameCase {
  std::uint32_t time, process, thread;
  const wchar_t* expected;
};

TEST(WorkingDirectoryName, MixesTimeProcessAndThread) {
  const NameCase cases[] = {
      {0x12345678, 0x10, 0x20, L"wrd12340030.~lk"},
      {0x12345678, 0x10, 0x10, L"wrd12340000.~lk"},  // low half cancels out
      {0x0000FFFF, 0x0000FFFF, 0x1, L"wrdfffe.~lk"},  // no leading zeros
      {0, 0, 0, L"wrd0.~lk"},
  };
  for (const NameCase& row : cases) {
    EXPECT_EQ(workingDirectoryName(row.time, row.process, row.thread), row.expected)
        << std::hex << row.time << " " << row.process << " " << row.thread;
  }
}

bool exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(WorkingDirectory, IsCreatedInTheTemporaryFolderAndRemovedWithEverythingInIt) {
  std::wstring path;
  ASSERT_TRUE(createWorkingDirectory(path));
  wchar_t temp[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(path.rfind(temp, 0), 0u) << "not under the temporary folder";
  EXPECT_NE(path.back(), L'\\');
  EXPECT_EQ(path.substr(path.size() - 4), L".~lk");

  // What other code may leave: a plain file, a read-only file and a folder with content.
  ::CloseHandle(::CreateFileW((path + L"\\left.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ::CloseHandle(::CreateFileW((path + L"\\locked.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_READONLY, nullptr));
  ASSERT_TRUE(::CreateDirectoryW((path + L"\\sub").c_str(), nullptr));
  ::CloseHandle(::CreateFileW((path + L"\\sub\\deep.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

  std::wstring removed = path;
  removeWorkingDirectory(removed);
  EXPECT_TRUE(removed.empty());
  EXPECT_FALSE(exists(path));
  removeWorkingDirectory(removed);  // a second shutdown finds nothing to do
}

TEST(WorkingDirectory, ModuleFilesAreWrittenPlainAndNamedByIndex) {
  Project project;
  for (std::string text : {"first module", "second"}) {
    Bytes stored(text.begin(), text.end());
    scrambleBlob(stored.data(), stored.size(), BlobGroup::Files);
    project.runtimeModuleFiles.emplace_back(stored, BlobGroup::Files);
  }
  std::wstring path;
  ASSERT_TRUE(createWorkingDirectory(path));
  std::vector<std::wstring> names;
  EXPECT_TRUE(writeRuntimeModuleFiles(project, path, names));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"0.kvx", L"1.kvx"}));

  char buffer[32] = {};
  DWORD read = 0;
  HANDLE file = ::CreateFileW((path + L"\\0.kvx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  ::CloseHandle(file);
  EXPECT_EQ(std::string(buffer, read), "first module");

  // A directory that cannot take the files fails the step.
  std::vector<std::wstring> none;
  EXPECT_FALSE(writeRuntimeModuleFiles(project, path + L"\\missing", none));
  EXPECT_TRUE(none.empty());
  removeWorkingDirectory(path);
}

TEST(WorkingDirectory, APackageWithoutModuleFilesWritesNothing) {
  std::vector<std::wstring> names;
  EXPECT_TRUE(writeRuntimeModuleFiles(Project(), L"Z:\\nowhere\\at\\all", names));
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace kov::app
