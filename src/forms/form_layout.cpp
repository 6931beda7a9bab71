#include "forms/form_layout.h"

namespace kov::forms {
namespace {

// The single-precision percent factor, used at double precision as the form window always did.
const double kPercent = static_cast<double>(0.01f);

int position(std::uint32_t value, std::uint32_t unit, int screen) {
  switch (unit) {
    case 0: return static_cast<int>(value);
    case 1: return static_cast<int>(screen * kPercent * static_cast<int>(value));
    default: return 0;
  }
}

int extent(std::uint32_t value, std::uint32_t unit, int screen) {
  switch (unit) {
    case 0: return static_cast<int>(value);
    case 1: return static_cast<int>(static_cast<int>(value) * (screen * kPercent));
    default: return 0;
  }
}

}  // namespace

FormPlacement placeForm(const FormSettings& settings, ScreenSize screen) {
  FormPlacement placement;
  const int storedWidth = static_cast<int>(settings.width);
  const int storedHeight = static_cast<int>(settings.height);
  if (settings.centred) {
    placement.x = screen.width / 2 - storedWidth / 2;
    placement.y = screen.height / 2 - storedHeight / 2;
  } else {
    placement.x = position(settings.x, settings.positionUnit, screen.width);
    placement.y = position(settings.y, settings.positionUnit, screen.height);
  }
  placement.width = extent(settings.width, settings.sizeUnit, screen.width);
  placement.height = extent(settings.height, settings.sizeUnit, screen.height);
  return placement;
}

FormConfig formConfig(const FormSettings& settings) {
  FormConfig config;
  std::uint32_t& f = config.flags;
  if (settings.maximizeButton) f |= flag::kMaximizeBox;
  if (settings.minimizeButton) f |= flag::kMinimizeBox;
  if (settings.systemMenu) f |= flag::kSystemMenu;
  if (settings.formStyle <= 5) f |= flag::kStyleStandard << settings.formStyle;
  if (settings.startState == 1) f |= flag::kStartMinimized;
  if (settings.startState == 2) f |= flag::kStartMaximized;
  if (settings.scaleMovie) f |= flag::kScale;
  if (settings.keepAspect) f |= flag::kKeepAspect;
  if (settings.visible) f |= flag::kVisible;
  if (settings.alwaysOnTop) f |= flag::kTopMost;
  if (settings.fixedMovieSize) {
    f |= flag::kFixedMovieSize;
    config.movieWidth = settings.movieWidth;
    config.movieHeight = settings.movieHeight;
    config.surroundColour = settings.surroundColour;
  }
  switch (settings.transparencyMode) {
    case 1: f |= flag::kAlphaLayered; break;
    case 2: f |= flag::kMask; break;
    case 3: config.perPixelTransparent = true; break;
    default: break;
  }
  const bool canFade = (f & flag::kAlphaLayered) != 0 || config.perPixelTransparent;
  config.fadeIn = canFade && settings.fadeInEnabled();
  config.fadeOut = canFade && settings.fadeOutEnabled();
  config.fadeStep = settings.fadeStep;
  config.opacity = settings.opacity;
  config.leftButtonMode = settings.leftButtonMode;
  config.middleButtonMode = settings.middleButtonMode;
  config.rightButtonMode = settings.rightButtonMode;
  return config;
}

WindowStyles formWindowStyles(std::uint32_t flags, bool popupFrame, bool embedded, bool fullScreen) {
  if (embedded) return {ws::kChild | ws::kVisible, 0, OuterSize::AsGiven};
  if (fullScreen) return {ws::kPopup | ws::kVisible, 0, OuterSize::Screen};

  std::uint32_t style = ws::kCaption | ws::kClipChildren;
  std::uint32_t exStyle = 0;
  if (flags & flag::kMinimizeBox) style |= ws::kMinimizeBox;
  if (flags & flag::kMaximizeBox) style |= ws::kMaximizeBox;
  if (flags & flag::kSystemMenu) style |= ws::kSysMenu;
  if (popupFrame) style = ws::kPopup | ws::kClipChildren | ws::kBorder | ws::kSysMenu;

  if (flags & flag::kStyleSizeableStandard) style |= ws::kThickFrame;
  if (flags & flag::kStyleTool) exStyle = ws::kExToolWindow;
  if (flags & flag::kStyleSizeableTool) {
    style |= ws::kThickFrame;
    exStyle = ws::kExToolWindow;
  }
  if (flags & flag::kStyleDialog) {
    style = popupFrame ? ws::kPopup | ws::kDlgFrame | ws::kClipChildren
                       : ws::kCaption | ws::kSysMenu | ws::kClipChildren;
  }
  if (flags & flag::kStyleNoBorder) style = ws::kPopup | ws::kClipChildren;

  if (flags & flag::kAlphaLayered) exStyle |= ws::kExLayered;
  if (flags & flag::kMask) style = ws::kPopup | ws::kClipChildren;

  if (flags & flag::kStartMinimized) {
    style |= ws::kMinimize;
  } else if (flags & flag::kStartMaximized) {
    style |= ws::kMaximize;
  }
  if (flags & flag::kVisible) style |= ws::kVisible;
  return {style, exStyle, OuterSize::FromClient};
}

WindowStyles perPixelFormStyles() {
  return {ws::kVisible | ws::kOverlappedWindow, ws::kExLayered, OuterSize::AsGiven};
}

std::optional<StyleBits> changeStyle(std::u16string_view value, StyleBits current) {
  struct Row {
    std::u16string_view value;
    bool toolWindow;
    bool thickFrame;
    std::uint32_t add;     // after the frame bit
    std::uint32_t remove;  // after the frame bit
  };
  static constexpr Row kRows[] = {
      {u"standard", false, false, ws::kBorder, 0},
      {u"sizeablestandard", false, true, ws::kBorder, 0},
      {u"tool", true, false, ws::kBorder, 0},
      {u"sizeabletool", true, true, ws::kBorder, 0},
      {u"dialog", false, false, ws::kDlgFrame | ws::kBorder, 0},
      {u"noborder", false, false, 0, ws::kBorder},
  };
  for (const Row& row : kRows) {
    if (row.value != value) continue;
    StyleBits next = current;
    next.exStyle = row.toolWindow ? next.exStyle | ws::kExToolWindow : next.exStyle & ~ws::kExToolWindow;
    next.style = row.thickFrame ? next.style | ws::kThickFrame : next.style & ~ws::kThickFrame;
    next.style = (next.style | row.add) & ~row.remove;
    return next;
  }
  return std::nullopt;
}

std::optional<std::int32_t> parseMouseMode(std::u16string_view text) {
  if (text == u"send") return 0;
  if (text == u"drag") return 1;
  if (text == u"ignore") return 2;
  return std::nullopt;
}

std::u16string_view scaleModeText(std::uint32_t flags, bool bridgeMovie) {
  if (bridgeMovie && (flags & flag::kFixedMovieSize)) return u"NoScale";
  if (!(flags & flag::kScale)) return u"NoScale";
  return (flags & flag::kKeepAspect) ? u"ShowAll" : u"ExactFit";
}

}  // namespace kov::forms
