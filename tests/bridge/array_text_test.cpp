#include "bridge/array_text.h"

#include <gtest/gtest.h>

namespace kov::bridge {
namespace {

struct ArrayCase {
  const char* name;
  std::u16string text;
  std::u16string separator;
  std::u16string expected;
};

TEST(ArrayText, BuildsQuotedArrays) {
  const ArrayCase cases[] = {
      {"empty text", u"", u"|", u"[]"},
      {"one field", u"a", u"|", u"[\"a\"]"},
      {"two paths", u"C:\\\\a.txt|D:\\\\b c.txt", u"|", u"[\"C:\\\\a.txt\",\"D:\\\\b c.txt\"]"},
      {"outer quotes dropped", u"\"a|b\"", u"|", u"[\"a\",\"b\"]"},
      {"inner quote protected", u"say \"hi\"|x", u"|", u"[\"say @q@hi@q@\",\"x\"]"},
      {"only a leading quote kept", u"\"a|b", u"|", u"[\"@q@a\",\"b\"]"},
      {"empty fields kept", u"|a|", u"|", u"[\"\",\"a\",\"\"]"},
      {"quoted empty text", u"\"\"", u"|", u"[\"\"]"},
      {"separator longer than one unit", u"a<>b", u"<>", u"[\"a\",\"b\"]"},
      {"empty separator keeps one field", u"a|b", u"", u"[\"a|b\"]"},
  };
  for (const ArrayCase& row : cases) {
    EXPECT_EQ(arrayText(row.text, row.separator), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace kov::bridge
