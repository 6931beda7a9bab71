#include "forms/form_movie_files.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::forms {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(TemporaryMovieName, NumbersFilesFromOne) {
  EXPECT_EQ(temporaryMovieName(0, TemporaryMovie::Bridge), u"~swd1.swf");
  EXPECT_EQ(temporaryMovieName(0, TemporaryMovie::Title), u"~swd1.dat");
  EXPECT_EQ(temporaryMovieName(1, TemporaryMovie::Bridge), u"~swd2.swf");
  EXPECT_EQ(temporaryMovieName(41, TemporaryMovie::Title), u"~swd42.dat");
}

TEST(PatchFormId, WritesSixDigitsOverTheFirstMarkerOnly) {
  struct Row {
    const char* name;
    std::string movie;
    std::int32_t id;
    bool patched;
    std::string expected;
  };
  const Row rows[] = {
      {"id 0", "FWS\x08..!}id}!..", 0, true, "FWS\x08..000000.."},
      {"id 1 of a child", "ab!}id}!", 1, true, "ab000001"},
      {"only the first of two markers", "!}id}!-!}id}!", 123456, true, "123456-!}id}!"},
      {"no marker", "FWS\x08 no id here", 3, false, "FWS\x08 no id here"},
      {"a marker cut short at the end", "xx!}id}", 3, false, "xx!}id}"},
      {"an id of seven digits would not fit", "!}id}!", 1000000, false, "!}id}!"},
      {"a negative id", "!}id}!", -1, false, "!}id}!"},
  };
  for (const Row& row : rows) {
    Bytes movie = bytesOf(row.movie);
    EXPECT_EQ(patchFormId(movie, row.id), row.patched) << row.name;
    EXPECT_EQ(movie, bytesOf(row.expected)) << row.name;
  }
}

TEST(ResourceFilePath, KovUrlsNameFilesOfTheCurrentDirectory) {
  EXPECT_EQ(resourceFilePath(u"http://kov/pic.jpg", u"C:\\titles\\demo"), u"C:\\titles\\demo\\pic.jpg");
  EXPECT_EQ(resourceFilePath(u"http://kov/sub/a.swf", u"C:\\"), u"C:\\sub/a.swf");
  EXPECT_EQ(resourceFilePath(u"http://kov/", u"D:\\x"), u"D:\\x\\");
  // Anything else is a path as it stands, including near misses of the prefix.
  EXPECT_EQ(resourceFilePath(u"HTTP://kov/pic.jpg", u"C:\\t"), u"HTTP://kov/pic.jpg");
  EXPECT_EQ(resourceFilePath(u"http://kov", u"C:\\t"), u"http://kov");
  EXPECT_EQ(resourceFilePath(u"C:\\movies\\intro.swf", u"C:\\t"), u"C:\\movies\\intro.swf");
}

TEST(ChildFormSettings, StyleTextChoosesTransparencyAndFrame) {
  struct Row {
    const char16_t* style;
    std::uint32_t transparencyMode;
    std::uint32_t formStyle;
  };
  const Row rows[] = {
      {u"standard", 0, 0}, {u"sizeablestandard", 0, 1}, {u"tool", 0, 2},     {u"sizeabletool", 0, 3},
      {u"dialog", 0, 4},   {u"noborder", 0, 5},         {u"transparent", 3, 0}, {u"Dialog", 0, 0},
      {u"", 0, 0},
  };
  for (const Row& row : rows) {
    const FormSettings settings = childFormSettings(u"child", 10, 20, 300, 200, row.style);
    const std::u16string style(row.style);
    EXPECT_EQ(settings.transparencyMode, row.transparencyMode) << std::string(style.begin(), style.end());
    EXPECT_EQ(settings.formStyle, row.formStyle) << std::string(style.begin(), style.end());
  }
}

TEST(ChildFormSettings, IsAVisibleScaledPixelPlacedWindowWithTheRecordDefaultsElsewhere) {
  const FormSettings settings = childFormSettings(u"help", -5, 7, 320, 240, u"tool");
  EXPECT_EQ(settings.name, u"help");
  EXPECT_EQ(static_cast<std::int32_t>(settings.x), -5);
  EXPECT_EQ(settings.y, 7u);
  EXPECT_EQ(settings.width, 320u);
  EXPECT_EQ(settings.height, 240u);
  EXPECT_EQ(settings.positionUnit, 0u);
  EXPECT_EQ(settings.sizeUnit, 0u);
  EXPECT_FALSE(settings.centred);
  EXPECT_FALSE(settings.popupFrame);
  EXPECT_TRUE(settings.maximizeButton && settings.minimizeButton && settings.systemMenu);
  EXPECT_TRUE(settings.scaleMovie && settings.visible);
  EXPECT_FALSE(settings.keepAspect || settings.alwaysOnTop || settings.escapeCloses);
  EXPECT_TRUE(settings.altF4Closes);
  EXPECT_EQ(settings.opacity, 255u);
  EXPECT_FALSE(settings.fadeInEnabled() || settings.fadeOutEnabled());
  EXPECT_EQ(settings.caption, u"form");
  EXPECT_EQ(settings.leftButtonMode, 0u);
  EXPECT_EQ(settings.rightButtonMode, 0u);
}

}  // namespace
}  // namespace kov::forms
