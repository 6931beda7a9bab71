// The rules that turn a form's stored settings into its flags, position, size and window
// styles, and the live style change of the form interface. Portable: the Win32 style bits are
// restated here and checked against <windows.h> where the form window is made.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "package/form_settings.h"

namespace kov::forms {

namespace ws {
inline constexpr std::uint32_t kOverlapped = 0x00000000;
inline constexpr std::uint32_t kPopup = 0x80000000;
inline constexpr std::uint32_t kChild = 0x40000000;
inline constexpr std::uint32_t kMinimize = 0x20000000;
inline constexpr std::uint32_t kVisible = 0x10000000;
inline constexpr std::uint32_t kClipChildren = 0x02000000;
inline constexpr std::uint32_t kMaximize = 0x01000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;  // kBorder | kDlgFrame
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kDlgFrame = 0x00400000;
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kThickFrame = 0x00040000;
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kMaximizeBox = 0x00010000;
inline constexpr std::uint32_t kOverlappedWindow = 0x00CF0000;
inline constexpr std::uint32_t kExToolWindow = 0x00000080;
inline constexpr std::uint32_t kExLayered = 0x00080000;
}  // namespace ws

// FormFlags bits.
namespace flag {
inline constexpr std::uint32_t kMinimizeBox = 0x1;
inline constexpr std::uint32_t kMaximizeBox = 0x2;
inline constexpr std::uint32_t kSystemMenu = 0x4;
inline constexpr std::uint32_t kVisible = 0x10;
inline constexpr std::uint32_t kTopMost = 0x20;
inline constexpr std::uint32_t kScale = 0x40;
inline constexpr std::uint32_t kKeepAspect = 0x80;
inline constexpr std::uint32_t kStartMinimized = 0x1000;
inline constexpr std::uint32_t kStartMaximized = 0x2000;
inline constexpr std::uint32_t kStyleStandard = 0x10000;
inline constexpr std::uint32_t kStyleSizeableStandard = 0x20000;
inline constexpr std::uint32_t kStyleTool = 0x40000;
inline constexpr std::uint32_t kStyleSizeableTool = 0x80000;
inline constexpr std::uint32_t kStyleDialog = 0x100000;
inline constexpr std::uint32_t kStyleNoBorder = 0x200000;
inline constexpr std::uint32_t kAlphaLayered = 0x400000;
inline constexpr std::uint32_t kMask = 0x800000;
inline constexpr std::uint32_t kFixedMovieSize = 0x1000000;
}  // namespace flag

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// x, y: outer top-left corner; width, height: client size.
struct FormPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Percent units use the single-precision constant 0.01 widened to double and truncate toward
// zero, so 50 % of 1024 is 511. Centring halves the stored width and height, whatever their unit.
// Unknown units give 0.
FormPlacement placeForm(const FormSettings& settings, ScreenSize screen);

// What a form takes from its settings at construction.
struct FormConfig {
  std::uint32_t flags = 0;
  bool perPixelTransparent = false;
  bool fadeIn = false;   // only for alpha-layered or per-pixel transparent forms
  bool fadeOut = false;
  std::uint32_t fadeStep = 0;
  std::uint32_t opacity = 0;
  std::uint32_t leftButtonMode = 1, middleButtonMode = 1, rightButtonMode = 1;
  std::uint32_t movieWidth = 0, movieHeight = 0;
  std::uint32_t surroundColour = 0;  // COLORREF
};
FormConfig formConfig(const FormSettings& settings);

// How the outer rectangle of a new form window is found.
enum class OuterSize {
  FromClient,  // AdjustWindowRectEx of (x, y, x + width, y + height)
  AsGiven,     // embedded: the given size as it is
  Screen,      // full-screen: the screen's size
};

struct WindowStyles {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  OuterSize outer = OuterSize::FromClient;
};

// Style and extended style of a form window that is not per-pixel transparent.
WindowStyles formWindowStyles(std::uint32_t flags, bool popupFrame, bool embedded, bool fullScreen);

// The form window of a per-pixel transparent form (it carries the frame and taskbar entry only).
WindowStyles perPixelFormStyles();

// The live style change of setStyle; nullopt for an unknown value (the caller only refreshes).
struct StyleBits {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
};
std::optional<StyleBits> changeStyle(std::u16string_view value, StyleBits current);

// "send" 0, "drag" 1, "ignore" 2; nullopt for other text.
std::optional<std::int32_t> parseMouseMode(std::u16string_view text);

// The control's Scale text for a new movie: fixed size only applies to movies of the bridge path.
std::u16string_view scaleModeText(std::uint32_t flags, bool bridgeMovie);

// 0xRRGGBB as a COLORREF (0x00BBGGRR).
inline std::uint32_t colourRefFromRgb(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace kov::forms
