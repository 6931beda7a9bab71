// Linked into the fixture only while kov_player_library has no windowless painting yet: paints
// nothing and makes no snapshots.
#include "player/windowless_painting.h"

namespace kov::player {

WindowlessPainter::WindowlessPainter() = default;
WindowlessPainter::~WindowlessPainter() = default;

LRESULT WindowlessPainter::paint(HWND host, IViewObject*, const RECT&, BYTE, ControlNotifications&) {
  PAINTSTRUCT ps;
  if (::BeginPaint(host, &ps)) ::EndPaint(host, &ps);
  return 0;
}

HBITMAP WindowlessPainter::snapshot(HWND, IViewObject*) { return nullptr; }
HBITMAP WindowlessPainter::snapshotWindowed(HWND) { return nullptr; }

}  // namespace kov::player
