// showMessage with real boxes, read and answered by a watcher thread; the dispatcher's
// "RUNTIME ERROR" boxes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bridge/bridge_registry.h"
#include "bridge/message_box.h"
#include "bridge_test_support.h"
#include "modules/library_module.h"

namespace kov::bridge {
namespace {

using test::BoxWatcher;
using test::SeenBox;
using Buttons = std::map<int, std::wstring>;

TEST(MessageBoxTest, FlagsSelectIconAndButtonsHigherBitsIgnored) {
  struct Row {
    std::uint32_t flags;
    UINT style;
  };
  const Row rows[] = {
      {0x108, MB_ICONEXCLAMATION | MB_OK},     {0x204, MB_ICONASTERISK | MB_OKCANCEL},
      {0x401, MB_ICONQUESTION | MB_RETRYCANCEL}, {0x802, MB_ICONHAND | MB_YESNO},
      {0x1000, MB_YESNOCANCEL},               {0x2000, MB_OKCANCEL},
      {0x300, MB_OK},                         {0x0, MB_OK},
      {0x10, MB_OK},                          {0x3, MB_OK},
      {0x0C00, MB_OK},                        {0x7F0408, MB_ICONEXCLAMATION | MB_RETRYCANCEL},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(messageBoxStyle(row.flags), row.style) << std::hex << "flags 0x" << row.flags;
  }
}

TEST(MessageBoxTest, PlatformResultsMapToOneBitEach) {
  struct Row {
    std::uint32_t flags;
    int platformResult;
    int result;
  };
  const Row rows[] = {
      {0x100, IDOK, 16},    {0x200, IDCANCEL, 2},  {0x100, IDABORT, 1},  {0x400, IDRETRY, 32},
      {0x100, IDIGNORE, 4}, {0x800, IDYES, 64},    {0x800, IDNO, 8},     {0x100, 0, 128},
      {0x100, IDCLOSE, 128}, {0x2000, IDOK, 1},    {0x2000, IDCANCEL, 4}, {0x2000, 0, 128},
      {0x2008, IDOK, 1},    {0x12000, IDCANCEL, 4},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(messageResult(row.flags, row.platformResult), row.result)
        << std::hex << "flags 0x" << row.flags << std::dec << ", platform result "
        << row.platformResult;
  }
}

HICON systemIcon(LPCWSTR id) { return ::LoadIconW(nullptr, id); }

TEST(MessageBoxTest, ShownBoxesHaveTheirButtonsIconsAndResults) {
  struct Row {
    std::uint32_t flags;
    int answer;
    int result;
    Buttons buttons;
    HICON icon;
  };
  const Buttons okOnly{{IDOK, L"OK"}};
  const Buttons okCancel{{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
  const Buttons abortIgnore{{IDOK, L"&Abort"}, {IDCANCEL, L"&Ignore"}};
  const Row rows[] = {
      {0x108, IDOK, 16, okOnly, systemIcon(IDI_EXCLAMATION)},
      {0x204, IDCANCEL, 2, okCancel, systemIcon(IDI_ASTERISK)},
      {0x2000, IDOK, 1, abortIgnore, nullptr},
      // The relabelling hook is gone once its box has closed.
      {0x200, IDOK, 16, okCancel, nullptr},
      {0x2002, IDCANCEL, 4, abortIgnore, systemIcon(IDI_HAND)},
      {0x300, IDOK, 16, okOnly, nullptr},
      {0x1001, IDNO, 8, {{IDCANCEL, L"Cancel"}, {IDYES, L"&Yes"}, {IDNO, L"&No"}},
       systemIcon(IDI_QUESTION)},
      {0x400, IDRETRY, 32, {{IDCANCEL, L"Cancel"}, {IDRETRY, L"&Retry"}}, nullptr},
  };
  int index = 0;
  for (const Row& row : rows) {
    const std::wstring caption = L"kov box " + std::to_wstring(index++);
    BoxWatcher watcher(caption, row.answer);
    const int result = showMessage(L"text of " + caption, caption, row.flags, nullptr);
    const SeenBox& seen = watcher.wait();
    const std::string name = "flags " + std::to_string(row.flags);
    ASSERT_TRUE(seen.found) << name;
    EXPECT_EQ(result, row.result) << name;
    EXPECT_EQ(seen.buttons, row.buttons) << name;
    EXPECT_EQ(seen.icon, row.icon) << name;
    EXPECT_EQ(seen.text, L"text of " + caption) << name;
  }
}

TEST(MessageBoxTest, HookIsRemovedWhenTheBoxCannotBeShown) {
  // An owner that is no window makes MessageBoxW fail at once.
  HWND noWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0));
  EXPECT_EQ(showMessage(L"never shown", L"kov no box", 0x2000, noWindow), 128);

  BoxWatcher watcher(L"kov after failure", IDCANCEL);
  EXPECT_EQ(showMessage(L"plain", L"kov after failure", 0x200, nullptr), 2);
  EXPECT_EQ(watcher.wait().buttons, (Buttons{{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}));
}

TEST(MessageBoxTest, UnknownModuleAndMethodShowRuntimeErrorBoxes) {
  BridgeRegistry registry;
  Project project;
  modules::LibraryModule library(project);
  ASSERT_TRUE(registry.initialiseAndRegister(&library));
  struct Row {
    std::u16string_view command;
    std::wstring message;
  };
  const Row rows[] = {
      {u"kov.Nothing.here", L"Error: couldn't locate runtime module: kov.Nothing"},
      {u"kov.Application.Library.extractAll",
       L"Error: couldn't locate method 'extractAll' in runtime module: kov.Application.Library"},
  };
  for (const Row& row : rows) {
    const std::string name(row.command.begin(), row.command.end());
    BoxWatcher watcher(L"RUNTIME ERROR", IDOK);
    EXPECT_EQ(test::sendCommand(registry, row.command, {u"a"}), u"") << name;
    const SeenBox& seen = watcher.wait();
    ASSERT_TRUE(seen.found) << name;
    EXPECT_EQ(seen.text, row.message) << name;
    EXPECT_EQ(seen.buttons, (Buttons{{IDOK, L"OK"}})) << name;
    EXPECT_EQ(seen.icon, systemIcon(IDI_EXCLAMATION)) << name;
  }
}

}  // namespace
}  // namespace kov::bridge
