#include "bridge/result_encoding.h"

#include <gtest/gtest.h>

namespace kov::bridge {
namespace {

TEST(EncodeResultTest, EscapesForThePlayersReturnValue) {
  struct Row {
    const char* name;
    std::u16string_view result;
    std::u16string_view reply;
  };
  const Row rows[] = {
      {"empty", u"", u""},
      {"word", u"true", u"true"},
      {"number", u"-12.5", u"-12.5"},
      {"quoted string", uR"("abc")", u"&quot;abc&quot;"},
      {"inner quotes of a string", uR"("say "hi"")", u"&quot;say @q@hi@q@&quot;"},
      {"not found value", uR"("kov_notfound")", u"&quot;kov_notfound&quot;"},
      {"array keeps inner quotes", uR"(["a","b"])", u"[&quot;a&quot;,&quot;b&quot;]"},
      {"text ending with bracket keeps quotes", uR"(x"y])", u"x&quot;y]"},
      {"text beginning with bracket keeps quotes", uR"([x"y)", u"[x&quot;y"},
      {"quoted text starting with bracket is a string", uR"("[x"y")", u"&quot;[x@q@y&quot;"},
      {"quoted text ending with bracket is a string", uR"("x"y]")", u"&quot;x@q@y]&quot;"},
      {"leading quote only", uR"("ab"c)", u"&quot;ab@q@c"},
      {"trailing quote only", uR"(a"bc")", u"a@q@bc&quot;"},
      {"single quote character", uR"(")", u"&quot;"},
      {"two quote characters", uR"("")", u"&quot;&quot;"},
      {"angle brackets", u"<{!x!}>", u"&lt;{!x!}&gt;"},
      {"backslash doubled", uR"("C:\dir\")", uR"(&quot;C:\\dir\\&quot;)"},
      {"backslash in array", uR"(["a\b"])", uR"([&quot;a\\b&quot;])"},
      {"ampersand", u"Tom & Jerry", u"Tom &amp; Jerry"},
      {"entity-like text stays literal", u"a&lt;b", u"a&amp;lt;b"},
      {"class table separators", u"Flash<{!x!!}>", u"Flash&lt;{!x!!}&gt;"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(encodeResult(row.result), row.reply) << row.name;
  }
}

}  // namespace
}  // namespace kov::bridge
