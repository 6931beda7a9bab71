// The built-in Library module's commands against a package assembled in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/bridge_registry.h"
#include "bridge/kvx_text.h"
#include "bridge_test_support.h"
#include "fake_form.h"
#include "modules/library_module.h"
#include "package/scrambling.h"

namespace kov::modules {
namespace {

using bridge::BridgeRegistry;
using test::ScratchFolder;
using test::sendCommand;

const std::string kNotes = std::string("Line \"one\"\\two \xE9") + std::string("\0hidden", 7);
const std::string kData = std::string("\x00\x01\xFF binary", 10);

StoredBlob storedFile(const std::string& content) {
  Bytes bytes(content.begin(), content.end());
  scrambleBlob(bytes.data(), bytes.size(), BlobGroup::Files);
  return StoredBlob(std::move(bytes), BlobGroup::Files);
}

std::string readFile(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  if (!file) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::u16string u16(const std::wstring& text) { return {text.begin(), text.end()}; }

// The process's current directory, changed for the lifetime of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::wstring& path) {
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    ::SetCurrentDirectoryW(path.c_str());
  }
  ~CurrentDirectory() { ::SetCurrentDirectoryW(previous_.c_str()); }

 private:
  std::wstring previous_;
};

class LibraryModuleTest : public testing::Test {
 protected:
  LibraryModuleTest() {
    project.embeddedFiles[u"notes.txt"] = storedFile(kNotes);
    project.embeddedFiles[u"data.bin"] = storedFile(kData);
    project.embeddedFiles[u"empty.txt"] = storedFile("");
    registry.registerForm(0, &form);
  }
  void SetUp() override { ASSERT_TRUE(registry.initialiseAndRegister(&library)); }

  Project project;
  LibraryModule library{project};
  test::FakeForm form{0};
  BridgeRegistry registry;
};

TEST_F(LibraryModuleTest, MethodsInRegistrationOrder) {
  const std::vector<std::u16string> expected = {u"extractAllToDir", u"extractAllToExecPath",
                                                u"extractToExecPath", u"extractToFile",
                                                u"extractToVar"};
  ASSERT_EQ(library.methodCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bridge::fromKvx(library.methodAt(i)->name()), expected[i]) << "method " << i;
  }
  EXPECT_EQ(bridge::fromKvx(library.name()), u"kov.Application.Library");
  EXPECT_EQ(bridge::fromKvx(library.version()), u"1.0.0");
}

TEST_F(LibraryModuleTest, ExtractToVarRepliesTheQuotedTextUpToTheFirstZero) {
  struct Row {
    const char* name;
    std::vector<std::u16string> arguments;
    std::u16string reply;
  };
  const Row rows[] = {
      {"text file", {u"notes.txt"}, u"&quot;Line @q@one@q@\\\\two \u00e9&quot;"},
      {"empty file", {u"empty.txt"}, u"&quot;&quot;"},
      {"unknown name", {u"Notes.txt"}, u"&quot;&quot;"},
      {"empty name", {u""}, u"&quot;&quot;"},
      {"no argument", {}, u""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sendCommand(registry, u"kov.Application.Library.extractToVar", row.arguments),
              row.reply)
        << row.name;
  }
}

TEST_F(LibraryModuleTest, ExtractionWritesOnlyWhenGivenEnoughArguments) {
  struct Row {
    const char* name;
    std::u16string method;
    // Arguments; "$" stands for the scratch folder's path.
    std::vector<std::wstring> arguments;
    std::vector<std::wstring> filesWritten;  // into the scratch folder
    bool intoCurrentDirectory;
  };
  const Row rows[] = {
      {"extractToFile", u"extractToFile", {L"data.bin", L"$copy.bin"}, {L"copy.bin"}, false},
      {"extractToFile without path", u"extractToFile", {L"data.bin"}, {}, false},
      {"extractToFile unknown name", u"extractToFile", {L"none", L"$copy.bin"}, {}, false},
      {"extractAllToDir", u"extractAllToDir", {L"$"},
       {L"data.bin", L"empty.txt", L"notes.txt"}, false},
      {"extractAllToDir without directory", u"extractAllToDir", {}, {}, false},
      {"extractToExecPath", u"extractToExecPath", {L"notes.txt", L"n.txt"}, {L"n.txt"}, true},
      {"extractToExecPath without file name", u"extractToExecPath", {L"notes.txt"}, {}, true},
      {"extractAllToExecPath", u"extractAllToExecPath", {},
       {L"data.bin", L"empty.txt", L"notes.txt"}, true},
  };
  for (const Row& row : rows) {
    ScratchFolder scratch;
    ScratchFolder elsewhere;
    CurrentDirectory current(row.intoCurrentDirectory ? scratch.path() : elsewhere.path());
    std::vector<std::u16string> arguments;
    for (std::wstring argument : row.arguments) {
      if (!argument.empty() && argument[0] == L'$') argument = scratch.path() + argument.substr(1);
      arguments.push_back(u16(argument));
    }
    EXPECT_EQ(sendCommand(registry, u"kov.Application.Library." + row.method, arguments), u"")
        << row.name;

    std::vector<std::wstring> written;
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW((scratch.path() + L"*.*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) written.push_back(entry.cFileName);
      } while (::FindNextFileW(find, &entry));
      ::FindClose(find);
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, row.filesWritten) << row.name;
    for (const std::wstring& file : written) {
      const std::string expected = file == L"data.bin" || file == L"copy.bin" ? kData
                                   : file == L"empty.txt"                     ? std::string()
                                                                              : kNotes;
      EXPECT_EQ(readFile(scratch.path() + file), expected) << row.name;
    }
  }
}

}  // namespace
}  // namespace kov::modules
