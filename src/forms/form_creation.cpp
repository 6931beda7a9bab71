#include <algorithm>

#include "forms/control_calls.h"
#include "forms/form.h"
#include "forms/form_mask.h"
#include "player/host_protocol.h"
#include "player/player_library.h"

namespace kov::forms {

bool Form::createWindow(HINSTANCE instance, int x, int y, int width, int height, const FormSettings& settings,
                        HWND ownerWindow, bool embedded, bool fullScreen) {
  creationInstance = instance;
  owner = ownerWindow;
  const FormConfig config = formConfig(settings);
  flags = config.flags;
  perPixelTransparent = config.perPixelTransparent;
  fadeIn = config.fadeIn;
  fadeOut = config.fadeOut;
  fadeStep = config.fadeStep;
  targetOpacity = config.opacity;
  leftButtonMode = config.leftButtonMode;
  middleButtonMode = config.middleButtonMode;
  rightButtonMode = config.rightButtonMode;
  movieWidth = config.movieWidth;
  movieHeight = config.movieHeight;
  surroundColour = config.surroundColour;
  escapeCloses = settings.escapeCloses;
  altF4Closes = settings.altF4Closes;
  title.assign(settings.caption.begin(), settings.caption.end());

  if (perPixelTransparent) return createPerPixelWindow(instance, x, y, width, height);

  const WindowStyles styles = formWindowStyles(flags, settings.popupFrame, embedded, fullScreen);
  int outerWidth = width, outerHeight = height;
  if (styles.outer == OuterSize::Screen) {
    outerWidth = ::GetSystemMetrics(SM_CXSCREEN);
    outerHeight = ::GetSystemMetrics(SM_CYSCREEN);
  } else if (styles.outer == OuterSize::FromClient) {
    RECT outer = {x, y, x + width, y + height};
    ::AdjustWindowRectEx(&outer, styles.style, FALSE, styles.exStyle);
    outerWidth = outer.right - outer.left;
    outerHeight = outer.bottom - outer.top;
  }
  window = ::CreateWindowExW(styles.exStyle, kFormWindowClass, title.c_str(), styles.style | WS_CLIPCHILDREN, x, y, outerWidth,
                             outerHeight, ownerWindow, nullptr, instance, this);
  if (window == nullptr) return false;

  if (flags & flag::kStartMaximized) {
    ::ShowWindow(window, SW_MAXIMIZE);
  } else if (flags & flag::kStartMinimized) {
    ::ShowWindow(window, SW_SHOWMINIMIZED);
  }
  if (flags & flag::kAlphaLayered) {
    if (fadeIn) {
      applyOpacity(0);
      currentOpacity = 0;
    } else {
      applyOpacity(targetOpacity);
    }
  }
  if (flags & flag::kMask) {
    Bytes image;
    if (!settings.maskBitmapCopy(image) || !applyMaskImage(image.data(), image.size(), 0, 0)) return false;
  }
  ::UpdateWindow(window);
  if (flags & flag::kTopMost) {
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  if (!createHost(instance)) return false;
  if (flags & flag::kFixedMovieSize) layoutHost();
  return true;
}

bool Form::createHost(HINSTANCE instance) {
  RECT client;
  ::GetClientRect(window, &client);
  host = ::CreateWindowExW(0, MAKEINTATOM(library_.unicodeClassAtom()), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                           0, 0, client.right, client.bottom, window, nullptr, instance, nullptr);
  if (host == nullptr) return false;
  ControlCalls(host).putText(player::DEF_MSG_PUT_WMODE_W, L"opaque");
  return true;
}

bool Form::createPerPixelWindow(HINSTANCE instance, int x, int y, int width, int height) {
  if (!player::PlayerLibrary::isTransparencySupported()) return false;
  const WindowStyles styles = perPixelFormStyles();
  window = ::CreateWindowExW(styles.exStyle, kFormWindowClass, title.c_str(), styles.style, x, y, width, height, owner, nullptr,
                             instance, this);
  if (window == nullptr) return false;
  ::SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);

  host = ::CreateWindowExW(WS_EX_LAYERED, MAKEINTATOM(library_.unicodeClassAtom()), L"",
                           WS_POPUP | player::kHostStyleTransparent, x, y, width, height, window, nullptr, instance,
                           nullptr);
  if (host == nullptr) return false;
  if (id == 0 && showSplash) showSplash(*this);
  int show = SW_SHOW;
  if (!(flags & flag::kVisible)) {
    show = SW_HIDE;
  } else if (flags & flag::kStartMinimized) {
    show = SW_MINIMIZE;
  } else if (flags & flag::kStartMaximized) {
    show = SW_MAXIMIZE;
  }
  ::ShowWindow(host, show);
  if (flags & flag::kTopMost) {
    ::SetWindowPos(host, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  targetOpacity = std::min<std::uint32_t>(targetOpacity, 255);
  if (fadeIn) {
    currentOpacity = 0;
    applyOpacity(0);
  } else {
    applyOpacity(targetOpacity);
  }
  ::SetFocus(window);
  return true;
}

}  // namespace kov::forms
