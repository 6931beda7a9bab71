// The class table "kov.initialise" answers with, as the running desktop fills it in.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_registry.h"
#include "bridge/class_table.h"

namespace kov::bridge {
namespace {

std::u16string valueOf(const std::vector<ClassEntry>& entries, std::u16string_view path, std::u16string_view row) {
  for (const ClassEntry& entry : entries) {
    if (entry.path != path) continue;
    for (const PropertyRow& property : entry.properties)
      if (property.name == row) return property.defaultValue.value_or(u"<no value>");
  }
  return u"<missing>";
}

std::u16string u16(const std::wstring& text) { return {text.begin(), text.end()}; }

TEST(HandshakeDesktop, TheClassTableCarriesTheRunningDesktopsValues) {
  BridgeRegistry registry;
  ASSERT_TRUE(registry.services().classTable);
  const std::vector<ClassEntry> entries = parseClassTable(registry.services().classTable(0));

  wchar_t module[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  const std::wstring executable = module;
  const size_t slash = executable.rfind(L'\\');
  ASSERT_NE(slash, std::wstring::npos);
  EXPECT_EQ(valueOf(entries, u"Application", u"filename"), u16(executable.substr(slash + 1)));
  EXPECT_EQ(valueOf(entries, u"Application", u"path"), u16(executable.substr(0, slash + 1)));
  EXPECT_EQ(valueOf(entries, u"System", u"screenWidth"), u16(std::to_wstring(::GetSystemMetrics(SM_CXSCREEN))));
  EXPECT_EQ(valueOf(entries, u"System", u"screenHeight"), u16(std::to_wstring(::GetSystemMetrics(SM_CYSCREEN))));

  wchar_t temp[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_EQ(valueOf(entries, u"System.Paths", u"temp"), u16(temp));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  EXPECT_EQ(valueOf(entries, u"System.Paths", u"windows"), u16(windows) + u"\\");
}

}  // namespace
}  // namespace kov::bridge
