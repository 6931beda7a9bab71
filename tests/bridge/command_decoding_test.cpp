#include "bridge/command_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/command_encoding.h"

namespace kov::bridge {
namespace {

using Arguments = std::vector<std::u16string>;

TEST(DecodeCommandRequestTest, FindsPartsByPlainSearch) {
  struct Row {
    const char* name;
    std::u16string_view request;
    std::u16string_view commandName, formIdText, payload;
  };
  const Row rows[] = {
      {"as the player sends it",
       uR"(<invoke name="kov.Application.createForm" returntype="xml"><arguments>)"
       uR"(<string>000000</string><string>&lt;{brel}&gt;&quot;a&quot;</string></arguments></invoke>)",
       u"kov.Application.createForm", u"000000", u"&lt;{brel}&gt;&quot;a&quot;"},
      {"one string element gives empty payload",
       uR"(<invoke name="kov.hasEI" returntype="xml"><arguments><string>null</string></arguments></invoke>)",
       u"kov.hasEI", u"null", u""},
      {"no string elements",
       uR"(<invoke name="kov.hasEI" returntype="xml"><arguments><null/></arguments></invoke>)",
       u"kov.hasEI", u"", u""},
      {"empty string elements", uR"(<invoke name="a.b"><string></string><string></string>)",
       u"a.b", u"", u""},
      {"no quotes", u"<invoke><string>1</string><string>p</string>", u"", u"1", u"p"},
      {"one quote only", uR"(<invoke name="x><string>1</string>)", u"", u"1", u""},
      {"unterminated form id", uR"(<invoke name="a.b"><string>000001)", u"a.b", u"", u""},
      {"unterminated payload", uR"("a.b"<string>1</string><string>p)", u"a.b", u"1", u""},
      {"entities stay encoded", uR"("a&amp;b"<string>&lt;1</string><string>&quot;</string>)",
       u"a&amp;b", u"&lt;1", u"&quot;"},
      {"payload search starts after the form id element",
       u"\"n\"<string>a<string>b</string><string>p</string>", u"n", u"a<string>b", u"p"},
      {"text between elements is skipped", u"\"n\"<string>1</string>junk<string>p</string>",
       u"n", u"1", u"p"},
      {"empty request", u"", u"", u"", u""},
      {"request ends right after the first element", u"\"n\"<string>1</string>", u"n", u"1",
       u""},
  };
  for (const Row& row : rows) {
    const CommandRequest decoded = decodeCommandRequest(row.request);
    EXPECT_EQ(decoded.name, row.commandName) << row.name;
    EXPECT_EQ(decoded.formIdText, row.formIdText) << row.name;
    EXPECT_EQ(decoded.payload, row.payload) << row.name;
  }
}

TEST(DecodeArgumentsTest, UndoesMovieAndPlayerEscaping) {
  struct Row {
    const char* name;
    std::u16string_view payload;
    Arguments arguments;
  };
  const Row rows[] = {
      {"no payload", u"", {}},
      {"payload without marker", u"&quot;a&quot;", {}},
      {"one empty argument", u"&lt;{brel}&gt;&quot;&quot;", {u""}},
      {"two empty arguments", u"&lt;{brel}&gt;&quot;&quot;,&quot;&quot;", {u"", u""}},
      {"several arguments", u"&lt;{brel}&gt;&quot;main&quot;,&quot;10&quot;,&quot;-20&quot;",
       {u"main", u"10", u"-20"}},
      {"unescaped marker", uR"(<{brel}>a,b)", {u"a", u"b"}},
      {"escaped marker is searched first", uR"(<{brel}>x&lt;{brel}&gt;y)", {u"y"}},
      {"text before the marker is ignored", u"junk&lt;{brel}&gt;&quot;a&quot;", {u"a"}},
      {"comma", u"&lt;{brel}&gt;&quot;a@co@b&quot;", {u"a,b"}},
      {"double quote", u"&lt;{brel}&gt;&quot;say @dq@hi@dq@&quot;", {uR"(say "hi")"}},
      {"ampersand", u"&lt;{brel}&gt;&quot;a@amp@b&quot;", {u"a&b"}},
      {"apostrophe", u"&lt;{brel}&gt;&quot;it&apos;s&quot;", {u"it's"}},
      {"angle brackets", u"&lt;{brel}&gt;&quot;&lt;b&gt;&quot;", {u"<b>"}},
      {"escaped entity text survives", u"&lt;{brel}&gt;&quot;@amp@lt;&quot;", {u"&lt;"}},
      {"older comma form", u"&lt;{brel}&gt;&quot;a@c@b&quot;", {u"a,b"}},
      {"older quote form", u"&lt;{brel}&gt;&quot;@q@x@q@&quot;", {uR"("x")"}},
      {"older quoted c", u"&lt;{brel}&gt;@q@c@q@", {uR"("c")"}},
      {"older quoted comma", u"&lt;{brel}&gt;@c@q@c@", {uR"(",")"}},
      {"backslash-escaped quote is dropped", uR"(&lt;{brel}&gt;a\"b)", {u"ab"}},
      {"backslash before an escaped quote is kept", uR"(&lt;{brel}&gt;a\@dq@b)", {uR"(a\"b)"}},
      {"escapes next to ampersands", u"&lt;{brel}&gt;@amp@c@amp@,@amp@q@amp@,@amp@co@amp@",
       {u"&c&", u"&q&", u"&co&"}},
      {"decoded text is not decoded again", u"&lt;{brel}&gt;@amp@lt;@amp@apos;", {u"&lt;&apos;"}},
      {"unknown entity stays", u"&lt;{brel}&gt;&quot;a&amp;b&#65;&quot;", {u"a&amp;b&#65;"}},
      {"unknown escape stays", u"&lt;{brel}&gt;&quot;@x@&quot;", {u"@x@"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(decodeArguments(row.payload), row.arguments) << row.name;
  }
}

// The road of a command: arguments escaped by the movie, the request escaped by the player,
// then decoded by the host.
TEST(DecodeArgumentsTest, ArgumentsSurviveTheWholeRoad) {
  struct Row {
    const char* name;
    Arguments arguments;
  };
  const Row rows[] = {
      {"one plain argument", {u"main"}},
      {"one empty argument", {u""}},
      {"two empty arguments", {u"", u""}},
      {"characters the movie escapes",
       {u"a,b", uR"(say "hi")", u"Tom & Jerry", u"it's", u"<b>bold</b>", u"x > y"}},
      {"backslashes, entity-like text and non-ASCII",
       {uR"(C:\Program Files\app\)", u"&lt; stays &amp; literal", u"\u00e9\u4e2d\U0001F600"}},
      {"only special characters", {u",,,", uR"(""")", u"&&", u"'"}},
      {"escape-like text without @", {u"&c&", u"&q&x", u"&co&", u"&dq&", uR"(a\"b)", u"&apos;"}},
  };
  for (const Row& row : rows) {
    const std::u16string request = encodeCommandRequest(
        u"kov.Application.createForm", u"000002", encodeCommandPayload(row.arguments));
    const CommandRequest decoded = decodeCommandRequest(request);
    EXPECT_EQ(decoded.name, u"kov.Application.createForm") << row.name;
    EXPECT_EQ(decoded.formIdText, u"000002") << row.name;
    EXPECT_EQ(decodeArguments(decoded.payload), row.arguments) << row.name;
  }
}

TEST(EncodeCommandPayloadTest, WritesTheMovieSideForm) {
  EXPECT_EQ(encodeCommandPayload({}), u"");
  EXPECT_EQ(encodeCommandPayload({u""}), uR"(<{brel}>"")");
  EXPECT_EQ(encodeCommandPayload({u"a,b", uR"(")", u"&"}), uR"(<{brel}>"a@co@b","@dq@","@amp@")");
  EXPECT_EQ(encodeCommandRequest(u"kov.a", u"000001", uR"(<{brel}>"it's")"),
            uR"(<invoke name="kov.a" returntype="xml"><arguments><string>000001</string>)"
            uR"(<string>&lt;{brel}&gt;&quot;it&apos;s&quot;</string></arguments></invoke>)");
}

TEST(SplitCommandNameTest, SplitsAtTheLastDot) {
  struct Row {
    const char* name;
    std::u16string_view commandName;
    bool found;
    std::u16string_view module, method;
  };
  const Row rows[] = {
      {"class method", u"kov.Application.createForm", true, u"kov.Application", u"createForm"},
      {"nested class", u"kov.Application.Timer.start", true, u"kov.Application.Timer", u"start"},
      {"bridge function", u"kov.hasEI", true, u"kov", u"hasEI"},
      {"trailing dot", u"kov.Application.", true, u"kov.Application", u""},
      {"no dot", u"createForm", false, u"", u""},
      {"empty", u"", false, u"", u""},
  };
  for (const Row& row : rows) {
    const auto target = splitCommandName(row.commandName);
    ASSERT_EQ(target.has_value(), row.found) << row.name;
    if (!target) continue;
    EXPECT_EQ(target->module, row.module) << row.name;
    EXPECT_EQ(target->method, row.method) << row.name;
  }
}

}  // namespace
}  // namespace kov::bridge
