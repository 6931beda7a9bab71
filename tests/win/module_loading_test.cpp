// Loading folders of ".kvx" runtime module libraries into the bridge registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/bridge_registry.h"
#include "bridge_test_support.h"
#include "fake_form.h"
#include "fake_module.h"
#include "modules/library_module.h"

namespace kov::bridge {
namespace {

using test::FakeForm;
using test::FakeModule;
using test::ScratchFolder;
using test::sendCommand;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool isLoaded(const std::wstring& path) { return ::GetModuleHandleW(path.c_str()) != nullptr; }

// Registries in these tests never show boxes; they record the texts instead.
void captureMessages(BridgeRegistry& registry, std::vector<std::u16string>& messages) {
  registry.services().showMessage = [&messages](const std::u16string& text,
                                                const std::u16string&, std::uint32_t) {
    messages.push_back(text);
    return 16;
  };
}

TEST(ModuleLoadingTest, FolderWithoutModuleFilesLoadsNothing) {
  struct Row {
    const char* name;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    bool folderExists;
  };
  const Row rows[] = {
      {"empty folder", {}, {}, true},
      {"other files and a folder named like a module", {L"notes.txt"}, {L"sub.kvx"}, true},
      {"missing folder", {}, {}, false},
  };
  for (const Row& row : rows) {
    ScratchFolder scratch;
    for (const std::wstring& file : row.files) {
      ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx", file)) << row.name;
    }
    for (const std::wstring& folder : row.folders) {
      ::CreateDirectoryW((scratch.path() + folder).c_str(), nullptr);
    }
    BridgeRegistry registry;
    const std::wstring folder = row.folderExists ? scratch.path() : scratch.path() + L"none";
    EXPECT_FALSE(registry.loadModuleFolder(folder)) << row.name;
    EXPECT_EQ(registry.findModule(u"kov.Test.Alpha"), nullptr) << row.name;

    // Built-in modules work regardless.
    Project project;
    modules::LibraryModule library(project);
    FakeForm form(0);
    ASSERT_TRUE(registry.initialiseAndRegister(&library)) << row.name;
    registry.registerForm(0, &form);
    EXPECT_EQ(sendCommand(registry, u"kov.Application.Library.extractToVar", {u"x"}),
              u"&quot;&quot;")
        << row.name;
  }
}

TEST(ModuleLoadingTest, LoadedModulesServeCommandsAndReachTheHost) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx"));
  ASSERT_TRUE(scratch.addPlugin(L"zero.kvx"));  // no modules is no failure
  BridgeRegistry registry;
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));

  FakeForm form(0);
  registry.registerForm(0, &form);
  EXPECT_EQ(sendCommand(registry, u"kov.Test.Alpha.whoAmI"), u"&quot;one&quot;");
  EXPECT_EQ(sendCommand(registry, u"kov.Test.Alpha.hasForm", {u"3"}), u"false");
  FakeForm other(3);
  registry.registerForm(3, &other);
  EXPECT_EQ(sendCommand(registry, u"kov.Test.Alpha.hasForm", {u"3"}), u"true");
  // A method that throws inside the library answers empty text.
  EXPECT_EQ(sendCommand(registry, u"kov.Test.Alpha.hasForm", {u"x"}), u"");
}

TEST(ModuleLoadingTest, OfTwoModulesWithOneNameTheFirstLoadedServes) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx"));
  ASSERT_TRUE(scratch.addPlugin(L"alpha_two.kvx"));
  const std::vector<std::wstring> listing = scratch.listing();
  ASSERT_EQ(listing.size(), 2u);
  BridgeRegistry registry;
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));

  FakeForm form(0);
  registry.registerForm(0, &form);
  const std::u16string expected =
      listing[0] == L"alpha_one.kvx" ? u"&quot;one&quot;" : u"&quot;two&quot;";
  EXPECT_EQ(sendCommand(registry, u"kov.Test.Alpha.whoAmI"), expected) << narrow(listing[0]);
}

TEST(ModuleLoadingTest, AFailingLibraryStopsTheFolderAndIsUnloaded) {
  struct Row {
    const char* name;
    std::wstring plugin;
  };
  const Row rows[] = {
      {"init of its second module fails", L"failing_init.kvx"},
      {"no GetNumPlugins", L"no_count.kvx"},
      {"no GetPluginInstance", L"no_instance.kvx"},
      {"GetNumPlugins returns -1", L"minus_one.kvx"},
      {"GetPluginInstance returns null", L"null_instance.kvx"},
      {"not a library", L"not_a_library.kvx"},
  };
  for (const Row& row : rows) {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx")) << row.name;
    if (row.plugin == L"not_a_library.kvx") {
      ASSERT_TRUE(scratch.writeFile(row.plugin, "MZ not really")) << row.name;
    } else {
      ASSERT_TRUE(scratch.addPlugin(row.plugin)) << row.name;
    }
    const std::vector<std::wstring> listing = scratch.listing();
    const bool alphaFirst = listing.at(0) == L"alpha_one.kvx";

    std::vector<std::u16string> messages;
    BridgeRegistry registry;
    captureMessages(registry, messages);
    EXPECT_FALSE(registry.loadModuleFolder(scratch.path())) << row.name;
    EXPECT_FALSE(isLoaded(scratch.path() + row.plugin)) << row.name;
    // Modules of libraries listed before the failing one stay; nothing of it remains.
    EXPECT_EQ(registry.findModule(u"kov.Test.Alpha") != nullptr, alphaFirst) << row.name;
    EXPECT_EQ(isLoaded(scratch.path() + L"alpha_one.kvx"), alphaFirst) << row.name;
    EXPECT_EQ(registry.findModule(u"kov.Test.Early"), nullptr) << row.name;
    EXPECT_EQ(registry.findModule(u"kov.Test.Refuses"), nullptr) << row.name;

    FakeForm form(0);
    registry.registerForm(0, &form);
    EXPECT_EQ(sendCommand(registry, u"kov.Test.Early.run"), u"") << row.name;
    EXPECT_EQ(messages, std::vector<std::u16string>{
                            u"Error: couldn't locate runtime module: kov.Test.Early"})
        << row.name;
  }
}

TEST(ModuleLoadingTest, ShutdownUnloadsLibrariesButKeepsBuiltInModules) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx"));
  BridgeRegistry registry;
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));
  Project project;
  modules::LibraryModule library(project);
  ASSERT_TRUE(registry.initialiseAndRegister(&library));
  FakeForm form(0);
  registry.registerForm(0, &form);
  ASSERT_TRUE(isLoaded(scratch.path() + L"alpha_one.kvx"));

  registry.shutdown();
  EXPECT_FALSE(isLoaded(scratch.path() + L"alpha_one.kvx"));
  EXPECT_EQ(registry.findModule(u"kov.Test.Alpha"), nullptr);
  EXPECT_EQ(registry.findModule(u"kov.Application.Library"), nullptr);
  EXPECT_EQ(registry.findForm(0), nullptr);
  EXPECT_EQ(library.methodCount(), 5);  // not cleared
  registry.shutdown();                  // a second call does nothing
}

TEST(ModuleLoadingTest, ABuiltInModuleWhoseNameIsTakenStillInitialises) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"alpha_one.kvx"));
  BridgeRegistry registry;
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));
  FakeModule builtIn(u"kov.Test.Alpha");
  builtIn.addMethod(u"whoAmI", u"builtin");
  EXPECT_TRUE(registry.initialiseAndRegister(&builtIn));
  EXPECT_NE(registry.findModule(u"kov.Test.Alpha"), &builtIn);
  EXPECT_EQ(builtIn.host, registry.host());
  EXPECT_FALSE(registry.initialiseAndRegister(nullptr));
}

}  // namespace
}  // namespace kov::bridge
