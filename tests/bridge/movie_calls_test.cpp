#include "bridge/movie_calls.h"

#include <gtest/gtest.h>

#include "bridge/wire_literals.h"

namespace kov::bridge {
namespace {

TEST(EncodeCallTest, SplitsArgumentTextIntoCallFields) {
  struct Row {
    const char* name;
    std::u16string_view path, argumentText, separator;
    std::u16string_view call;
  };
  const Row rows[] = {
      {"event record becomes four arguments", wire::kDispatchEventPath,
       u"AppExit{}Application{}{}status<{x}>true", wire::kRecordFieldSeparator,
       u"kov.__dispatchEvent!}}v{}!AppExit!}}v{}!Application!}}v{}!!}}v{}!status<{x}>true"},
      {"several arguments", u"onFormChangeFocus", u"main,true", u",",
       u"onFormChangeFocus!}}v{}!main!}}v{}!true"},
      {"no-split separator keeps one argument", u"onDragDrop", uR"(C:\a,b.txt|C:\c.txt)",
       wire::kNoSplitColonBraces, uR"(onDragDrop!}}v{}!C:\a,b.txt|C:\c.txt)"},
      {"empty separator keeps one argument", u"onAppRestore", u"a,b", u"", u"onAppRestore!}}v{}!a,b"},
      {"empty argument text gives one empty argument", u"onSplashClosed", u"",
       wire::kNoSplitColonPairs, u"onSplashClosed!}}v{}!"},
      {"trailing separator gives last empty argument", u"f", u"a,", u",", u"f!}}v{}!a!}}v{}!"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(encodeCall(row.path, row.argumentText, row.separator), row.call) << row.name;
  }
}

TEST(EncodeInvokeXmlTest, WritesOneStringElementPerField) {
  EXPECT_EQ(encodeInvokeXml(u"onFormResize", u"main,640,480", u","),
            uR"(<invoke name="onFormResize" returntype="xml"><arguments>)"
            uR"(<string>main</string><string>640</string><string>480</string>)"
            uR"(</arguments></invoke>)");
  EXPECT_EQ(encodeInvokeXml(u"onAppRestore", u"", u""),
            uR"(<invoke name="onAppRestore" returntype="xml"><arguments><string></string>)"
            uR"(</arguments></invoke>)");
}

TEST(EncodeCallbackXmlTest, CarriesTheCallStringAsOneArgument) {
  EXPECT_EQ(encodeCallbackXml(u"onFormClose", u"true", wire::kNoSplitAtBraces),
            uR"(<invoke name="KOVAS3EVENTCALLBACK"><arguments>)"
            uR"(<string>onFormClose!}}v{}!true</string></arguments></invoke>)");
}

// Text that is not well-formed inside XML (a dropped file named with "&" or "<") would make the
// player reject the whole call; escaped, it reaches the movie unchanged.
TEST(InvokeXmlEscapingTest, MarkupInFieldsAndNamesIsEscaped) {
  EXPECT_EQ(encodeInvokeXml(u"a\"b", uR"(C:\Tom & Jerry <1>.txt,it's "x")", u","),
            uR"(<invoke name="a&quot;b" returntype="xml"><arguments>)"
            uR"(<string>C:\Tom &amp; Jerry &lt;1&gt;.txt</string><string>it's "x"</string>)"
            uR"(</arguments></invoke>)");
  EXPECT_EQ(encodeCallbackXml(u"onDragDrop", u"a&b<c>", wire::kNoSplitColonBraces),
            uR"(<invoke name="KOVAS3EVENTCALLBACK"><arguments>)"
            uR"(<string>onDragDrop!}}v{}!a&amp;b&lt;c&gt;</string></arguments></invoke>)");
}

}  // namespace
}  // namespace kov::bridge
