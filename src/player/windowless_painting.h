// Painting of a windowless (transparent) control host: over the movie's background in a child
// window, or with per-pixel alpha through UpdateLayeredWindow in a top-level one; and the frame
// snapshots of both host kinds. The three frame images are cached by client size.
#pragma once
#include <windows.h>
#include <ole2.h>

namespace kov::player {

class ControlNotifications;

class WindowlessPainter {
 public:
  WindowlessPainter();
  ~WindowlessPainter();
  WindowlessPainter(const WindowlessPainter&) = delete;
  WindowlessPainter& operator=(const WindowlessPainter&) = delete;

  // WM_PAINT of a windowless host; `position` is the control's rectangle in the host.
  LRESULT paint(HWND host, IViewObject* view, const RECT& position, BYTE opacity, ControlNotifications& notifications);
  // DEF_MSG_GET_FRAME_BITMAP of a transparent host: a new premultiplied 32-bit bitmap owned by
  // the caller, or null.
  HBITMAP snapshot(HWND host, IViewObject* view);
  // DEF_MSG_GET_FRAME_BITMAP of a windowed host: its player window painted into a new bitmap.
  static HBITMAP snapshotWindowed(HWND host);
};

}  // namespace kov::player
