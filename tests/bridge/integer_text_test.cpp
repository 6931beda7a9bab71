#include "bridge/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kov::bridge {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ParseIntegerTest, ReadsLeadingDecimalLikeTheCRuntime) {
  struct Row {
    const char* name;
    std::u16string_view text;
    std::int32_t value;
  };
  const Row rows[] = {
      {"six-digit form id", u"000003", 3},
      {"plain", u"42", 42},
      {"leading white space", u" \t\r\n12", 12},
      {"stops at first non-digit", u"12ab34", 12},
      {"no digits", u"abc", 0},
      {"empty", u"", 0},
      {"null as sent by the probe", u"null", 0},
      {"negative", u"-25", -25},
      {"explicit plus", u"+7", 7},
      {"sign without digits", u"-", 0},
      {"space after sign stops", u"- 5", 0},
      {"white space after digits", u"8 9", 8},
      {"largest value", u"2147483647", kMax},
      {"smallest value", u"-2147483648", kMin},
      {"too large saturates", u"2147483648", kMax},
      {"far too large saturates", u"99999999999999999999999999", kMax},
      {"far too small saturates", u"-99999999999999999999999999", kMin},
      {"leading zeros of a long number", u"0000000000000000000000012", 12},
      {"full-width digit is not a digit", u"\uFF11", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parseInteger(row.text), row.value) << row.name;
    EXPECT_EQ(parseFormId(row.text), row.value) << row.name;
  }
}

TEST(FormatIntegerTest, FormatsLikePrintf) {
  struct Row {
    const char* name;
    std::int32_t value;
    std::u16string_view decimal;  // "%d"
    std::u16string_view formId;   // "%.6d"
  };
  const Row rows[] = {
      {"zero", 0, u"0", u"000000"},
      {"main form sibling", 1, u"1", u"000001"},
      {"six digits", 123456, u"123456", u"123456"},
      {"more than six digits", 1234567, u"1234567", u"1234567"},
      {"negative", -5, u"-5", u"-000005"},
      {"largest", kMax, u"2147483647", u"2147483647"},
      {"smallest", kMin, u"-2147483648", u"-2147483648"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(formatInteger(row.value), row.decimal) << row.name;
    EXPECT_EQ(formatFormId(row.value), row.formId) << row.name;
    EXPECT_EQ(parseFormId(formatFormId(row.value)), row.value) << row.name;
  }
}

}  // namespace
}  // namespace kov::bridge
