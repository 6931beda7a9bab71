#include "bridge/text_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::bridge {
namespace {

using Fields = std::vector<std::u16string>;

TEST(SplitTest, KeepsEveryFieldIncludingEmptyOnes) {
  struct Row {
    const char* name;
    std::u16string_view text;
    std::u16string_view separator;
    Fields fields;
  };
  const Row rows[] = {
      {"plain", u"a,b,c", u",", {u"a", u"b", u"c"}},
      {"no separator in text", u"abc", u",", {u"abc"}},
      {"empty text", u"", u",", {u""}},
      {"empty separator keeps text whole", u"a,b", u"", {u"a,b"}},
      {"trailing separator gives last empty field", u"a,", u",", {u"a", u""}},
      {"leading separator gives first empty field", u",a", u",", {u"", u"a"}},
      {"two separators in a row give an empty field", u"a,,b", u",", {u"a", u"", u"b"}},
      {"text is only the separator", u"{}", u"{}", {u"", u""}},
      {"multi-character separator", u"x!}}v{}!y!}}v{}!", u"!}}v{}!", {u"x", u"y", u""}},
      {"search resumes after the occurrence", u"aaaa", u"aa", {u"", u"", u""}},
      {"overlapping candidates match leftmost", u"a{{}b", u"{}", {u"a{", u"b"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(split(row.text, row.separator), row.fields) << row.name;
  }
}

TEST(SplitTest, JoinUndoesSplitForAnyText) {
  const std::u16string_view texts[] = {u"", u",", u",,", u"a,b", u"a,,b,", u"{}{}x{}"};
  const std::u16string_view separators[] = {u",", u"{}", u"", u",,"};
  for (auto text : texts) {
    for (auto separator : separators) {
      EXPECT_EQ(join(split(text, separator), separator), text)
          << "text '" << std::string(text.begin(), text.end()) << "' separator '"
          << std::string(separator.begin(), separator.end()) << "'";
    }
  }
}

TEST(JoinTest, PutsSeparatorOnlyBetweenFields) {
  EXPECT_EQ(join({}, u","), u"");
  EXPECT_EQ(join({u""}, u","), u"");
  EXPECT_EQ(join({u"", u""}, u","), u",");
  EXPECT_EQ(join({u"a", u"b", u"c"}, u"<{x}>"), u"a<{x}>b<{x}>c");
}

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanningInsertedText) {
  struct Row {
    const char* name;
    std::u16string_view text, what, with, expected;
  };
  const Row rows[] = {
      {"every occurrence", u"a,b,c", u",", u"@co@", u"a@co@b@co@c"},
      {"inserted text holds the pattern", u"aa", u"a", u"aa", u"aaaa"},
      {"replacement creates a new match across the boundary", u"&amp;lt;", u"&amp;", u"&",
       u"&lt;"},
      {"leftmost of overlapping matches", u"@q@q@", u"@q@", u"\"", u"\"q@"},
      {"removal", u"a&quot;b&quot;", u"&quot;", u"", u"ab"},
      {"no match", u"abc", u"x", u"y", u"abc"},
      {"empty pattern leaves text", u"abc", u"", u"x", u"abc"},
      {"empty text", u"", u"a", u"b", u""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(replaceAll(row.text, row.what, row.with), row.expected) << row.name;
  }
}

TEST(ReplaceInOrderTest, AppliesReplacementsOneAfterAnother) {
  // The second replacement sees the output of the first.
  EXPECT_EQ(replaceInOrder(u"a", {{u"a", u"b"}, {u"b", u"c"}}), u"c");
  EXPECT_EQ(replaceInOrder(u"a", {{u"b", u"c"}, {u"a", u"b"}}), u"b");
}

TEST(QuoteHandlingTest, StripAndProtectActOnlyOnQuotedText) {
  struct Row {
    const char* name;
    std::u16string_view text;
    std::u16string_view stripped;
    std::u16string_view protectedText;
  };
  const Row rows[] = {
      {"quoted", uR"("abc")", u"abc", u"@q@abc@q@"},
      {"quoted with inner quote", uR"("a"b")", uR"(a"b)", u"@q@a@q@b@q@"},
      {"two quotes", uR"("")", u"", u"@q@@q@"},
      {"single quote character", uR"(")", u"", u"@q@"},
      {"empty text", u"", u"", u""},
      {"only leading quote", uR"("abc)", uR"("abc)", uR"("abc)"},
      {"only trailing quote", uR"(abc")", uR"(abc")", uR"(abc")"},
      {"inner quote only", uR"(a"b)", uR"(a"b)", uR"(a"b)"},
      {"unquoted", u"abc", u"abc", u"abc"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(stripQuotes(row.text), row.stripped) << row.name;
    EXPECT_EQ(protectQuotes(row.text), row.protectedText) << row.name;
  }
}

TEST(QuoteHandlingTest, QuoteWrapsText) {
  EXPECT_EQ(quote(u"kov_notfound"), uR"("kov_notfound")");
  EXPECT_EQ(quote(u""), uR"("")");
  EXPECT_EQ(stripQuotes(quote(uR"(x"y)")), uR"(x"y)");
}

}  // namespace
}  // namespace kov::bridge
