// Painting of a windowless (transparent) control host: over the movie's background in a child
// window, or with per-pixel alpha through UpdateLayeredWindow in a top-level one; and the frame
// snapshots of both host kinds. The three frame images are cached by client size.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "win/scoped_handle.h"

namespace kov::player {

class ControlNotifications;

class WindowlessPainter {
 public:
  // Signature of user32's UpdateLayeredWindow.
  using UpdateLayeredWindowFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                                   BLENDFUNCTION*, DWORD);

  // Looks up UpdateLayeredWindow in user32.dll; without it top-level hosts paint opaque.
  WindowlessPainter();
  // With the given UpdateLayeredWindow; null stands for a system without it.
  explicit WindowlessPainter(UpdateLayeredWindowFunction updateLayeredWindow);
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

 private:
  // A 32-bit bottom-up DIB section and its pixels.
  struct FrameImage {
    win::ScopedGdiObject bitmap;
    std::uint32_t* bits = nullptr;
    explicit operator bool() const { return bits != nullptr; }
  };
  static FrameImage createFrameImage(int width, int height);

  // The cached images for a client of `width` x `height`: all three when `layered`, else the
  // output image only. Sizes differing from the cached one drop every image first; any failed
  // creation leaves the cache empty and answers false.
  bool prepareFrameCache(int width, int height, bool layered);
  void dropFrameCache();

  LRESULT paintChild(HWND host, IViewObject* view, const RECT& position, ControlNotifications& notifications);
  LRESULT paintOpaqueTopLevel(HWND host, IViewObject* view, const RECT& position,
                              ControlNotifications& notifications);
  LRESULT paintLayered(HWND host, IViewObject* view, BYTE opacity, ControlNotifications& notifications);

  UpdateLayeredWindowFunction updateLayeredWindow_ = nullptr;
  int cacheWidth_ = 0, cacheHeight_ = 0;
  FrameImage output_, white_, black_;
};

}  // namespace kov::player
