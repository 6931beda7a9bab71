#include <gtest/gtest.h>

#include <string>

#include "package/text_conversion.h"

namespace kov {
namespace {

TEST(TextConversion, ConvertsWellFormedTextBothWays) {
  struct Row {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  const Row rows[] = {
      {"empty", "", u""},
      {"ascii", "plain text", u"plain text"},
      {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"three-byte", "\xE4\xB8\x96\xE7\x95\x8C", u"\u4E16\u754C"},
      {"four-byte, surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"first after surrogates", "\xEE\x80\x80", u"\uE000"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(utf8ToUtf16(row.utf8), row.utf16) << row.name;
    EXPECT_EQ(utf16ToUtf8(row.utf16), row.utf8) << row.name;
  }
}

TEST(TextConversion, RefusesMalformedUtf8) {
  struct Row {
    const char* name;
    std::string utf8;
  };
  const Row rows[] = {
      {"lone continuation byte", "a\x80"},
      {"truncated two-byte sequence", "a\xC3"},
      {"truncated four-byte sequence", "\xF0\x9F\x98"},
      {"lead byte followed by ascii", "\xC3("},
      {"overlong two-byte", "\xC0\x80"},
      {"overlong two-byte C1", "\xC1\xBF"},
      {"overlong three-byte", "\xE0\x80\xAF"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
      {"encoded high surrogate", "\xED\xA0\x80"},
      {"encoded low surrogate", "\xED\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"F5 lead byte", "\xF5\x80\x80\x80"},
      {"FF byte", "\xFF"},
      {"five-byte form", "\xF8\x88\x80\x80\x80"},
  };
  for (const Row& row : rows) EXPECT_FALSE(utf8ToUtf16(row.utf8).has_value()) << row.name;
}

TEST(TextConversion, RefusesUnpairedSurrogates) {
  struct Row {
    const char* name;
    std::u16string utf16;
  };
  const Row rows[] = {
      {"high surrogate at end", u"a\xD800"},
      {"high surrogate before ascii", u"\xD800x"},
      {"lone low surrogate", u"\xDC00"},
      {"two high surrogates", u"\xD800\xD800"},
  };
  for (const Row& row : rows) EXPECT_FALSE(utf16ToUtf8(row.utf16).has_value()) << row.name;
}

}  // namespace
}  // namespace kov
