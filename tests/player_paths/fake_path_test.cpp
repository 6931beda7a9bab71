// Fake paths of movies held in memory: building, recognising and matching them.
#include <gtest/gtest.h>

#include <string>

#include "player/fake_path.h"

namespace kov::player {
namespace {

const std::string kMarker(kFakePathMarker);

TEST(FakePath, TheNthMoviePathCarriesItsNumberAndTheMovieFileName) {
  EXPECT_EQ(fakeMoviePath(100),
            "Z:\\FromMemory\\D7BAED74924D435D84DB8A1E89E7AE3A\\100\\4BC37A1F293B47169DBC8019C50075F5.swf");
  EXPECT_EQ(fakeMoviePath(4294967295u),
            "Z:\\FromMemory\\D7BAED74924D435D84DB8A1E89E7AE3A\\4294967295\\4BC37A1F293B47169DBC8019C50075F5.swf");
  const auto parsed = parseFakePath<char>(fakeMoviePath(7));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->number, 7u);
  EXPECT_EQ(parsed->relativeName, std::string(kMemoryMovieFileName));
}

TEST(FakePath, RecognitionFindsTheNumberAndTheRelativeName) {
  struct Row {
    std::string path;
    bool fake;
    std::uint32_t number;
    std::string relativeName;
  };
  const Row rows[] = {
      {"Z:\\FromMemory\\" + kMarker + "\\100\\sub\\file.swf", true, 100, "sub/file.swf"},
      {"file:///Z:/FromMemory/" + kMarker + "/101/a.swf", true, 101, "a.swf"},
      {"Z:\\FromMemory\\" + kMarker + "/102\\x/y\\Z.TXT", true, 102, "x/y/Z.TXT"},
      {kMarker + "\\5\\", true, 5, ""},
      {kMarker + "suffix/6/name", true, 6, "name"},
      {"Z:\\FromMemory\\" + kMarker + "\\4294967295\\a", true, 4294967295u, "a"},
      {"Z:\\FromMemory\\" + kMarker + "\\4294967296\\a", false, 0, ""},
      {"Z:\\FromMemory\\" + kMarker + "\\99999999999999999999999\\a", false, 0, ""},
      {"Z:\\FromMemory\\" + kMarker + "\\1x\\a", false, 0, ""},
      {"Z:\\FromMemory\\" + kMarker + "\\\\a", false, 0, ""},
      {"Z:\\FromMemory\\" + kMarker + "\\100", false, 0, ""},
      {"Z:\\FromMemory\\" + kMarker, false, 0, ""},
      {"Z:\\FromMemory\\d7baed74924d435d84db8a1e89e7ae3a\\100\\a", false, 0, ""},
      {"Z:\\FromMemory\\D7BAED74924D435D84DB8A1E89E7AE3\\100\\a", false, 0, ""},
      {"C:\\movies\\100\\a.swf", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Row& row : rows) {
    const auto narrow = parseFakePath<char>(row.path);
    const std::u16string wide(row.path.begin(), row.path.end());
    const auto utf16 = parseFakePath<char16_t>(wide);
    ASSERT_EQ(narrow.has_value(), row.fake) << row.path;
    ASSERT_EQ(utf16.has_value(), row.fake) << row.path;
    if (!row.fake) continue;
    EXPECT_EQ(narrow->number, row.number) << row.path;
    EXPECT_EQ(narrow->relativeName, row.relativeName) << row.path;
    EXPECT_EQ(utf16->number, row.number) << row.path;
    EXPECT_EQ(utf16->relativeName, std::u16string(row.relativeName.begin(), row.relativeName.end())) << row.path;
  }
}

TEST(FakePath, UrlsMatchBySameNumberAndExactRelativeNameOrIdenticalText) {
  struct Row {
    std::string a;
    std::string b;
    bool match;
  };
  const std::string movie = fakeMoviePath(100);
  const Row rows[] = {
      {movie, movie, true},
      {movie, "Z:/FromMemory/" + kMarker + "/100/4BC37A1F293B47169DBC8019C50075F5.swf", true},
      {movie, "file:///Z:/FromMemory/" + kMarker + "/100/4BC37A1F293B47169DBC8019C50075F5.swf", true},
      {movie, fakeMoviePath(101), false},
      {movie, "Z:\\FromMemory\\" + kMarker + "\\100\\4bc37a1f293b47169dbc8019c50075f5.swf", false},
      {movie, "Z:\\FromMemory\\" + kMarker + "\\100\\other.swf", false},
      {"Z:\\FromMemory\\" + kMarker + "\\100\\sub\\a.swf", "Z:\\FromMemory\\" + kMarker + "\\100\\sub/a.swf", true},
      {movie, "Z:\\FromMemory\\" + kMarker + "\\100\\4BC37A1F293B47169DBC8019C50075F5.swf.swf", false},
      {"http://host/a.swf", "http://host/a.swf", true},
      {"http://host/a.swf", "http://host/A.swf", false},
      {"C:\\a\\b.swf", "C:/a/b.swf", false},
      {movie, "C:\\FromMemory\\100\\4BC37A1F293B47169DBC8019C50075F5.swf", false},
      {"", "", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sameMovieUrl<char>(row.a, row.b), row.match) << row.a << " | " << row.b;
    EXPECT_EQ(sameMovieUrl<char>(row.b, row.a), row.match) << row.b << " | " << row.a;
  }
}

TEST(FakePath, OnlyTheExactPlaceholderTextIsThePlaceholder) {
  EXPECT_TRUE(isPlaceholderUrl<char>("file://AGKJGSAKLHASKLASKLSAKLKLSAKLAKLL.swf"));
  EXPECT_TRUE(isPlaceholderUrl<char16_t>(u"file://AGKJGSAKLHASKLASKLSAKLKLSAKLAKLL.swf"));
  for (const char* other :
       {"file://AGKJGSAKLHASKLASKLSAKLKLSAKLAKLL.swf ", "file://agkjgsaklhasklasklsaklklsaklakll.swf",
        "file://AGKJGSAKLHASKLASKLSAKLKLSAKLAKLL", ""}) {
    EXPECT_FALSE(isPlaceholderUrl<char>(other)) << other;
  }
  EXPECT_FALSE(parseFakePath<char>(kPlaceholderUrl));
}

}  // namespace
}  // namespace kov::player
