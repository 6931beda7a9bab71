#include "forms/form_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::forms {
namespace {

struct PlacementRow {
  const char* name;
  bool centred;
  std::uint32_t x, y, positionUnit, width, height, sizeUnit;
  FormPlacement expected;
};

TEST(FormPlacement, UnitsCentringAndSinglePrecisionPercent) {
  const ScreenSize screen{1024, 768};
  const PlacementRow rows[] = {
      {"pixels", false, 10, 20, 0, 400, 300, 0, {10, 20, 400, 300}},
      {"percent position 50 of 1024 is 511", false, 50, 50, 1, 400, 300, 0, {511, 383, 400, 300}},
      {"percent size 50 of 1024 is 511", false, 0, 0, 0, 50, 50, 1, {0, 0, 511, 383}},
      {"percent 100 truncates", false, 100, 100, 1, 100, 100, 1, {1023, 767, 1023, 767}},
      {"centred uses the stored size", true, 7, 7, 0, 50, 50, 1, {487, 359, 511, 383}},
      {"centred odd width halves down", true, 0, 0, 0, 401, 301, 0, {312, 234, 401, 301}},
      {"unknown position unit", false, 10, 20, 2, 400, 300, 0, {0, 0, 400, 300}},
      {"unknown size unit", false, 10, 20, 0, 400, 300, 7, {10, 20, 0, 0}},
      {"negative stored position", false, 0xFFFFFFF6u, 0xFFFFFFECu, 0, 1, 1, 0, {-10, -20, 1, 1}},
  };
  for (const PlacementRow& row : rows) {
    FormSettings settings;
    settings.centred = row.centred;
    settings.x = row.x;
    settings.y = row.y;
    settings.positionUnit = row.positionUnit;
    settings.width = row.width;
    settings.height = row.height;
    settings.sizeUnit = row.sizeUnit;
    const FormPlacement p = placeForm(settings, screen);
    EXPECT_EQ(p.x, row.expected.x) << row.name;
    EXPECT_EQ(p.y, row.expected.y) << row.name;
    EXPECT_EQ(p.width, row.expected.width) << row.name;
    EXPECT_EQ(p.height, row.expected.height) << row.name;
  }
}

TEST(FormConfig, FlagsFromSettings) {
  struct Row {
    const char* name;
    void (*edit)(FormSettings&);
    std::uint32_t flags;
    bool perPixel;
  };
  const Row rows[] = {
      {"defaults: standard", [](FormSettings&) {}, flag::kStyleStandard, false},
      {"buttons", [](FormSettings& s) { s.maximizeButton = s.minimizeButton = s.systemMenu = true; },
       flag::kStyleStandard | 0x7, false},
      {"noborder", [](FormSettings& s) { s.formStyle = 5; }, flag::kStyleNoBorder, false},
      {"unknown style sets none", [](FormSettings& s) { s.formStyle = 6; }, 0, false},
      {"minimized", [](FormSettings& s) { s.startState = 1; }, flag::kStyleStandard | flag::kStartMinimized, false},
      {"maximized", [](FormSettings& s) { s.startState = 2; }, flag::kStyleStandard | flag::kStartMaximized, false},
      {"scale, aspect, visible, top-most",
       [](FormSettings& s) { s.scaleMovie = s.keepAspect = s.visible = s.alwaysOnTop = true; },
       flag::kStyleStandard | 0x40 | 0x80 | 0x10 | 0x20, false},
      {"alpha", [](FormSettings& s) { s.transparencyMode = 1; }, flag::kStyleStandard | flag::kAlphaLayered, false},
      {"mask", [](FormSettings& s) { s.transparencyMode = 2; }, flag::kStyleStandard | flag::kMask, false},
      {"per-pixel", [](FormSettings& s) { s.transparencyMode = 3; }, flag::kStyleStandard, true},
      {"fixed size", [](FormSettings& s) { s.fixedMovieSize = true; }, flag::kStyleStandard | flag::kFixedMovieSize,
       false},
  };
  for (const Row& row : rows) {
    FormSettings settings;
    row.edit(settings);
    const FormConfig config = formConfig(settings);
    EXPECT_EQ(config.flags, row.flags) << row.name;
    EXPECT_EQ(config.perPixelTransparent, row.perPixel) << row.name;
  }
}

TEST(FormConfig, FadesOnlyWhenExactlyOneAndLayered) {
  struct Row {
    std::uint32_t transparencyMode, fadeIn, fadeOut;
    bool expectIn, expectOut;
  };
  const Row rows[] = {
      {0, 1, 1, false, false}, {2, 1, 1, false, false}, {1, 1, 1, true, true},
      {3, 1, 0, true, false},  {1, 2, 1, false, true},  {3, 0, 255, false, false},
  };
  for (const Row& row : rows) {
    FormSettings settings;
    settings.transparencyMode = row.transparencyMode;
    settings.fadeIn = row.fadeIn;
    settings.fadeOut = row.fadeOut;
    settings.fadeStep = 15;
    settings.opacity = 200;
    const FormConfig config = formConfig(settings);
    const std::string label = "mode " + std::to_string(row.transparencyMode) + " in " +
                              std::to_string(row.fadeIn) + " out " + std::to_string(row.fadeOut);
    EXPECT_EQ(config.fadeIn, row.expectIn) << label;
    EXPECT_EQ(config.fadeOut, row.expectOut) << label;
    EXPECT_EQ(config.fadeStep, 15u) << label;
    EXPECT_EQ(config.opacity, 200u) << label;
  }
}

TEST(FormConfig, FixedMovieSizeCopiesItsFieldsOnlyWhenOn) {
  FormSettings settings;
  settings.movieWidth = 320;
  settings.movieHeight = 240;
  settings.surroundColour = 0x123456;
  EXPECT_EQ(formConfig(settings).movieWidth, 0u);
  settings.fixedMovieSize = true;
  const FormConfig config = formConfig(settings);
  EXPECT_EQ(config.movieWidth, 320u);
  EXPECT_EQ(config.movieHeight, 240u);
  EXPECT_EQ(config.surroundColour, 0x123456u);
}

TEST(FormWindowStyles, StepsInOrder) {
  using namespace ws;
  struct Row {
    const char* name;
    std::uint32_t flags;
    bool popup, embedded, fullScreen;
    WindowStyles expected;
  };
  const std::uint32_t base = kCaption | kClipChildren;
  const Row rows[] = {
      {"standard", flag::kStyleStandard, false, false, false, {base, 0, OuterSize::FromClient}},
      {"buttons", flag::kStyleStandard | 0x7, false, false, false,
       {base | kMinimizeBox | kMaximizeBox | kSysMenu, 0, OuterSize::FromClient}},
      {"popup frame replaces buttons", flag::kStyleStandard | 0x3, true, false, false,
       {kPopup | kClipChildren | kBorder | kSysMenu, 0, OuterSize::FromClient}},
      {"sizeablestandard", flag::kStyleSizeableStandard, false, false, false,
       {base | kThickFrame, 0, OuterSize::FromClient}},
      {"tool", flag::kStyleTool, false, false, false, {base, kExToolWindow, OuterSize::FromClient}},
      {"sizeabletool", flag::kStyleSizeableTool, false, false, false,
       {base | kThickFrame, kExToolWindow, OuterSize::FromClient}},
      {"dialog", flag::kStyleDialog | 0x3, false, false, false,
       {kCaption | kSysMenu | kClipChildren, 0, OuterSize::FromClient}},
      {"dialog with popup frame", flag::kStyleDialog, true, false, false,
       {kPopup | kDlgFrame | kClipChildren, 0, OuterSize::FromClient}},
      {"noborder", flag::kStyleNoBorder | 0x7, false, false, false,
       {kPopup | kClipChildren, 0, OuterSize::FromClient}},
      {"alpha on tool", flag::kStyleTool | flag::kAlphaLayered, false, false, false,
       {base, kExToolWindow | kExLayered, OuterSize::FromClient}},
      {"mask replaces the style", flag::kStyleSizeableTool | flag::kMask | flag::kVisible, false, false, false,
       {kPopup | kClipChildren | kVisible, kExToolWindow, OuterSize::FromClient}},
      {"minimized wins over maximized", flag::kStartMinimized | flag::kStartMaximized, false, false, false,
       {base | kMinimize, 0, OuterSize::FromClient}},
      {"maximized visible", flag::kStartMaximized | flag::kVisible, false, false, false,
       {base | kMaximize | kVisible, 0, OuterSize::FromClient}},
      {"embedded overrides", flag::kStyleTool | flag::kAlphaLayered, true, true, true,
       {kChild | kVisible, 0, OuterSize::AsGiven}},
      {"full screen overrides", flag::kStyleTool | flag::kAlphaLayered, false, false, true,
       {kPopup | kVisible, 0, OuterSize::Screen}},
  };
  for (const Row& row : rows) {
    const WindowStyles styles = formWindowStyles(row.flags, row.popup, row.embedded, row.fullScreen);
    EXPECT_EQ(styles.style, row.expected.style) << row.name;
    EXPECT_EQ(styles.exStyle, row.expected.exStyle) << row.name;
    EXPECT_EQ(styles.outer, row.expected.outer) << row.name;
  }
}

TEST(ChangeStyle, LiveStyleTable) {
  using namespace ws;
  const StyleBits start{kCaption | kThickFrame | kSysMenu, kExToolWindow | kExLayered};
  struct Row {
    const char16_t* value;
    StyleBits expected;
  };
  const Row rows[] = {
      {u"standard", {kCaption | kSysMenu, kExLayered}},
      {u"sizeablestandard", {kCaption | kThickFrame | kSysMenu, kExLayered}},
      {u"tool", {kCaption | kSysMenu, kExToolWindow | kExLayered}},
      {u"sizeabletool", {kCaption | kThickFrame | kSysMenu, kExToolWindow | kExLayered}},
      {u"dialog", {kCaption | kSysMenu, kExLayered}},
      {u"noborder", {kDlgFrame | kSysMenu, kExLayered}},
  };
  for (const Row& row : rows) {
    const std::string name(row.value, row.value + std::char_traits<char16_t>::length(row.value));
    const auto next = changeStyle(row.value, start);
    ASSERT_TRUE(next.has_value()) << name;
    EXPECT_EQ(next->style, row.expected.style) << name;
    EXPECT_EQ(next->exStyle, row.expected.exStyle) << name;
  }
  for (const char16_t* unknown : {u"", u"Standard", u"transparent", u"noborder "}) {
    EXPECT_FALSE(changeStyle(unknown, start).has_value());
  }
}

TEST(ChangeStyle, NoBorderAfterDialogKeepsDialogFrame) {
  using namespace ws;
  auto bits = changeStyle(u"dialog", {kPopup | kClipChildren, 0});
  ASSERT_TRUE(bits);
  bits = changeStyle(u"noborder", *bits);
  ASSERT_TRUE(bits);
  EXPECT_EQ(bits->style, kPopup | kClipChildren | kDlgFrame);
}

TEST(FormTexts, MouseModesAndScaleModes) {
  EXPECT_EQ(parseMouseMode(u"send"), 0);
  EXPECT_EQ(parseMouseMode(u"drag"), 1);
  EXPECT_EQ(parseMouseMode(u"ignore"), 2);
  EXPECT_FALSE(parseMouseMode(u"Drag"));
  EXPECT_FALSE(parseMouseMode(u""));

  struct Row {
    std::uint32_t flags;
    bool bridge;
    std::u16string_view expected;
  };
  const Row rows[] = {
      {0, true, u"NoScale"},
      {flag::kScale, true, u"ExactFit"},
      {flag::kScale | flag::kKeepAspect, true, u"ShowAll"},
      {flag::kScale | flag::kKeepAspect | flag::kFixedMovieSize, true, u"NoScale"},
      {flag::kScale | flag::kKeepAspect | flag::kFixedMovieSize, false, u"ShowAll"},
      {flag::kScale | flag::kFixedMovieSize, false, u"ExactFit"},
      {flag::kKeepAspect | flag::kFixedMovieSize, false, u"NoScale"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scaleModeText(row.flags, row.bridge), row.expected) << "flags " << row.flags << " bridge " << row.bridge;
  }
  EXPECT_EQ(colourRefFromRgb(0x112233), 0x332211u);
}

}  // namespace
}  // namespace kov::forms
