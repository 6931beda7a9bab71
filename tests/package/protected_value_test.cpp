/*
 * Tests ProtectedValue, which holds text as cipher bytes: setText enciphers, text() deciphers, and
 * setCipherBytes takes stored bytes as they are. Cipher sizes come in whole 8-byte blocks.
 * Non-Latin and long texts must round-trip. In the default build, the cipher output must match
 * reference bytes. Empty text leaves a value unchanged, and malformed cipher bytes decipher to a
 * defined text.
 */
#include <gtest/gtest.h>

#include <kov/format_settings.h>

#include <cstring>
#include <string>

#include "package/protected_value.h"

namespace kov {
namespace {

ProtectedValue valueOf(const std::u16string& text) {
  ProtectedValue value;
  value.setText(text);
  return value;
}

std::string hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// The size is two bytes per UTF-16 unit plus a two-byte zero unit, rounded up to 8. "abc" gives 6
// + 2 = 8, "abcd" gives 8 + 2 = 10, rounded to 16, and "abcdefgh" gives 16 + 2 = 18, rounded to
// 24.
TEST(ProtectedValue, CipherSizeIsTextPlusZeroUnitRoundedToBlocks) {
  struct Row {
    std::u16string text;
    std::size_t size;
  };
  const Row rows[] = {{u"a", 8}, {u"abc", 8}, {u"abcd", 16}, {u"abcdefg", 16}, {u"abcdefgh", 24}};
  for (const Row& row : rows) {
    const ProtectedValue value = valueOf(row.text);
    EXPECT_EQ(value.cipherBytes().size(), row.size) << row.text.size() << " characters";
    EXPECT_EQ(value.text(), row.text) << row.text.size() << " characters";
  }
}

TEST(ProtectedValue, RoundTripsNonLatinText) {
  // The emoji is a surrogate pair of two UTF-16 units, and 1000 units span many blocks.
  for (const std::u16string& text : {std::u16string(u"\u041F\u0440\u0438\u0432\u0435\u0442, \u4E16\u754C"),
                                     std::u16string(u"emoji \U0001F600 \u00E9"),
                                     std::u16string(1000, u'\u20AC')}) {
    const ProtectedValue value = valueOf(text);
    EXPECT_EQ(value.text(), text) << text.size() << " units";
  }
}

// Cipher bytes computed outside this code base (a separate Blowfish implementation whose key
// schedule cycles over all 97 key bytes) for the default key text and IV of the build.
TEST(ProtectedValue, MatchesReferenceCipherForDefaultBuildSettings) {
  constexpr std::uint8_t kDefaultIv[8] = {0x6b, 0x6f, 0x76, 0x20, 0xb5, 0xe3, 0xa0, 0x1c};
  if (std::string(format::kProtectedKeyText) != "kovProjectorKey17" ||
      std::memcmp(format::kProtectedIv, kDefaultIv, sizeof kDefaultIv) != 0) {
    GTEST_SKIP() << "reference values exist for the default key text and IV only";
  }
  EXPECT_EQ(hex(valueOf(u"abc").cipherBytes()), "bfb31983cef178cd");
  EXPECT_EQ(hex(valueOf(u"\u041F\u0440\u0438\u0432\u0435\u0442, \u4E16\u754C").cipherBytes()),
            "1fd9dc04cd5b38faf5108c63e685f6a23222faff74b91f2e");
}

TEST(ProtectedValue, EmptyTextLeavesTheValueAsItWas) {
  ProtectedValue value;
  value.setText(u"");
  EXPECT_TRUE(value.empty());
  EXPECT_EQ(value.text(), u"");
  value.setText(u"kept");
  // setText with empty text is ignored, so the earlier text stays in place.
  value.setText(u"");
  EXPECT_EQ(value.text(), u"kept");
}

TEST(ProtectedValue, DecipheringOddCipherBytes) {
  const Bytes eightUnits = valueOf(u"abcdefgh").cipherBytes();  // 24 bytes; zero unit in block 3
  struct Row {
    const char* name;
    Bytes cipher;
    std::u16string text;
  };
  // An empty input and a size that is not a multiple of 8 both decipher to empty text. The first
  // 16 of the 24 bytes hold all eight units but no zero unit, and text() then returns all of them.
  const Row rows[] = {
      {"no bytes", {}, u""},
      {"size not a multiple of 8", Bytes(eightUnits.begin(), eightUnits.begin() + 12), u""},
      {"no zero unit: all units", Bytes(eightUnits.begin(), eightUnits.begin() + 16), u"abcdefgh"},
  };
  for (const Row& row : rows) {
    ProtectedValue value;
    value.setCipherBytes(row.cipher);
    EXPECT_EQ(value.text(), row.text) << row.name;
  }
}

}  // namespace
}  // namespace kov
