// The SDK's sample library clipboard.kvx, loaded by the registry like any title's module.
#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_registry.h"
#include "bridge/result_encoding.h"
#include "bridge_test_support.h"
#include "fake_form.h"

namespace kov::bridge {
namespace {

using test::sendCommand;

std::wstring clipboardText() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return L"<not opened>";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (auto* characters = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text = characters;
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

TEST(ClipboardSampleTest, WritesAndReadsTheClipboardText) {
  test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.addPlugin(L"clipboard.kvx"));
  test::FakeForm form(0);
  BridgeRegistry registry;
  ASSERT_TRUE(registry.loadModuleFolder(scratch.path()));
  registry.registerForm(0, &form);

  const std::u16string text = u"He said \"hi\", then C:\\temp & <b>\u00e9\u4e2d";
  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.setText", {text}), u"true");
  EXPECT_EQ(clipboardText(), std::wstring(text.begin(), text.end()));
  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.hasText"), u"true");
  // Inner quotes travel as @q@; the movie's deserializer turns them back.
  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.getText"),
            encodeResult(u"\"He said @q@hi@q@, then C:\\temp & <b>\u00e9\u4e2d\""));

  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.clear"), u"true");
  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.hasText"), u"false");
  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.getText"), u"&quot;&quot;");
  EXPECT_EQ(sendCommand(registry, u"kov.Clipboard.setText"), u"true");  // no argument: empty
  EXPECT_EQ(clipboardText(), L"");
}

}  // namespace
}  // namespace kov::bridge
