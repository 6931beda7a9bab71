// The splash: a borderless topmost window showing the title's BMP for a fixed time while the
// main form comes up, after which the main form's movie hears that it closed.
#pragma once
#include <windows.h>

#include <cstdint>

#include "package/bytes.h"
#include "win/scoped_handle.h"

namespace kov {
class Project;
}
namespace kov::forms {
class Form;
}

namespace kov::app {

inline constexpr wchar_t kSplashWindowClass[] = L"KOVBREL3SPLASHWINDOW";
inline constexpr UINT_PTR kSplashTimerId = 0x3333;
inline constexpr UINT kSplashTimerPeriodMs = 20;

struct SplashPlacement {
  int x = 0;
  int y = 0;
};

// Top-left corner of a width x height window centred on the screen; each half is truncated
// toward zero before the subtraction.
constexpr SplashPlacement centredSplashPlacement(int screenWidth, int screenHeight, int width, int height) {
  return {screenWidth / 2 - width / 2, screenHeight / 2 - height / 2};
}

// Lives on the user-interface thread. Idle -> shown (timer running) -> closed (duration passed,
// window hidden, events raised on the form) -> destroyed.
class SplashWindow {
 public:
  SplashWindow() = default;
  ~SplashWindow() { destroy(); }
  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  // Replaces any earlier splash, then shows `bmp` (a whole BMP file whose image needs no colour
  // table or masks: uncompressed 16, 24 or 32 bits per pixel) stretched over a topmost popup at
  // x, y of width x height owned by `owner`. The splash closes at the first 20 ms tick at which
  // more than `duration` ms have passed and then raises its two events on `form` (may be null).
  // False, with nothing shown, when the image is unusable or a window call fails.
  bool show(const Bytes& bmp, std::uint32_t duration, HWND owner, HINSTANCE instance, int x, int y, int width,
            int height, forms::Form* form);
  // Destroys the window and the bitmap and clears closed(); harmless when nothing is shown.
  void destroy();

  bool closed() const { return closed_; }
  // The splash window; null before show, after destroy, or once something else destroyed it.
  HWND window() const { return window_.get(); }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void paint(HWND window);
  void tick(HWND window);
  void windowGone();

  // Declared before the window so the window goes first.
  win::ScopedGdiObject bitmap_;
  win::ScopedWindow window_;
  std::uint32_t duration_ = 0;
  std::uint32_t elapsed_ = 0;
  std::uint32_t lastTick_ = 0;
  forms::Form* form_ = nullptr;
  bool closed_ = false;
};

// The splash phase of the main form's per-pixel creation: when the project asks for a splash
// and its image is usable, shows it centred on the screen over `mainForm` and pumps the thread's
// messages until it has closed, then destroys it. The wait also ends when the splash window is
// destroyed from outside or WM_QUIT arrives (posted again for the caller's loop). Always true.
bool showSplash(SplashWindow& splash, const Project& project, forms::Form& mainForm, HINSTANCE instance);

}  // namespace kov::app
