// The display-mode object: a DirectDraw object on the primary display driver, the window it was
// made for, and the display modes of at least 640x480 and 16 bits per pixel.
#pragma once
#include <windows.h>
#include <ddraw.h>

#include "bridge/display_modes.h"
#include "win/com_ptr.h"

namespace kov::app {

class DisplayModeObject {
 public:
  // Releases what it held, then creates DirectDraw, queries IDirectDraw2, lists the modes and
  // sets the normal cooperative level. False when any of these calls fails.
  bool create(HWND window);
  void release();

  const bridge::DisplayModeList& modes() const { return modes_; }

 private:
  win::ComPtr<IDirectDraw> directDraw_;
  win::ComPtr<IDirectDraw2> directDraw2_;
  bridge::DisplayModeList modes_;
};

}  // namespace kov::app
