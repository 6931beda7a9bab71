// The host window's messages in their fixed order, and the host's own control messages
// 0x1401-0x140B with the three registered messages.
#include <optional>

#include "player/control_host.h"
#include "player/host_protocol.h"
#include "player/movie_streams.h"
#include "player/player_library.h"
#include "player/player_messages.h"

namespace kov::player {

LRESULT ControlHost::defaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::IsWindowUnicode(window_) ? ::DefWindowProcW(window_, message, wParam, lParam)
                                    : ::DefWindowProcA(window_, message, wParam, lParam);
}

LRESULT ControlHost::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE && (::GetWindowLongW(window_, GWL_STYLE) & kHostStyleWantAllKeys)) {
    return DLGC_WANTALLKEYS;
  }
  switch (message) {
    case WM_CREATE:
      return create(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (!view_) return paint();
      if (windowless_) return painter_.paint(window_, view_.Get(), position_, opacity_, notifications_);
      return defaultProcessing(message, wParam, lParam);
    default:
      break;
  }
  if (message == setListenerMessage_) {
    if (const auto* block = reinterpret_cast<const EventListenerBlock*>(lParam)) {
      notifications_.setListener(block->listener, block->user);
    } else {
      notifications_.setListener(nullptr, nullptr);
    }
    return 1;
  }
  switch (message) {
    case WM_SIZE:
      onSize(lParam);
      return defaultProcessing(message, wParam, lParam);
    case WM_MOUSEACTIVATE:
      onMouseActivate();
      return defaultProcessing(message, wParam, lParam);
    case WM_SETFOCUS:
      onSetFocus();
      return defaultProcessing(message, wParam, lParam);
    case WM_KILLFOCUS:
      hasFocus_ = 0;
      break;
    case WM_RBUTTONUP:
      if (contextMenu_ == 0) return 0;
      break;
    default:
      break;
  }
  LRESULT result = 0;
  if (handleHostMessage(message, lParam, result)) return result;
  if (message == loadResourceMessage_) {
    if (auto* request = reinterpret_cast<ResourceRequest*>(lParam)) notifications_.loadExternalResource(*request);
    return 1;
  }
  if (message == objectPointerMessage_) {
    if (auto* out = reinterpret_cast<void**>(lParam)) *out = this;
    return 1;
  }
  if (handlePlayerMessage(control(), message, lParam, result)) return result;
  if (windowless_ && handleWindowlessInput(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_DESTROY:
      teardown();
      return defaultProcessing(message, wParam, lParam);
    case WM_NCDESTROY: {
      result = defaultProcessing(message, wParam, lParam);
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      Release();  // the window's reference
      return result;
    }
    default:
      return defaultProcessing(message, wParam, lParam);
  }
}

LRESULT ControlHost::paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window_, &ps);
  if (dc == nullptr) return 0;
  if (HBRUSH brush = ::CreateSolidBrush(fallbackColor_)) {
    const RECT client = clientRect();
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
  }
  ::EndPaint(window_, &ps);
  return 0;
}

void ControlHost::onSize(LPARAM lParam) {
  const auto width = static_cast<short>(LOWORD(lParam));
  const auto height = static_cast<short>(HIWORD(lParam));
  position_ = {0, 0, width, height};
  sizePixels_ = {width, height};
  sizeHimetric_ = toHimetric(sizePixels_);
  if (oleObject_) oleObject_->SetExtent(DVASPECT_CONTENT, &sizeHimetric_);
  if (inPlaceObject_) inPlaceObject_->SetObjectRects(&position_, &position_);
  if (windowless_) ::InvalidateRect(window_, nullptr, FALSE);
}

void ControlHost::onMouseActivate() {
  if (miscStatus_ & OLEMISC_NOUIACTIVATE) {
    if (!inPlaceActive_ && oleObject_) {
      oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, window_, &position_);
    }
    return;
  }
  onSetFocus();
}

void ControlHost::onSetFocus() {
  hasFocus_ = 1;
  if (destroying_) return;
  if (!uiActive_ && oleObject_) oleObject_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, this, 0, window_, &position_);
  if (windowless_) {
    if (::GetFocus() != window_) ::SetFocus(window_);
    return;
  }
  const HWND focus = ::GetFocus();
  if (focus == nullptr || !::IsChild(window_, focus)) {
    if (HWND child = ::GetWindow(window_, GW_CHILD)) ::SetFocus(child);
  }
}

bool ControlHost::handleHostMessage(UINT message, LPARAM lParam, LRESULT& result) {
  if (message < DEF_MSG_QUERY_INTERFACE || message > DEF_MSG_LOAD_MOVIE_USING_STREAM_TO_LAYER) return false;
  const bool hasControl = unknown_ != nullptr;
  result = 0;
  switch (message) {
    case DEF_MSG_QUERY_INTERFACE: {
      auto* block = reinterpret_cast<QueryInterfaceBlock*>(lParam);
      if (block == nullptr) return true;
      block->result = hasControl ? unknown_->QueryInterface(block->iid, block->object) : E_POINTER;
      return true;
    }
    case DEF_MSG_LOAD_MOVIE_FROM_MEMORY: {
      const auto* block = reinterpret_cast<const MemoryMovieBlock*>(lParam);
      if (!hasControl || block == nullptr) return true;
      loadMovieFromMemory(library_, window_, block->data, block->size, std::nullopt);
      result = 1;
      return true;
    }
    case DEF_MSG_LOAD_MOVIE_FROM_MEMORY_TO_LAYER: {
      const auto* block = reinterpret_cast<const MemoryMovieToLayerBlock*>(lParam);
      if (!hasControl || block == nullptr) return true;
      loadMovieFromMemory(library_, window_, block->data, block->size, block->layer);
      result = 1;
      return true;
    }
    case DEF_MSG_GET_FRAME_BITMAP: {
      auto* out = reinterpret_cast<HBITMAP*>(lParam);
      if (out == nullptr) return true;
      *out = transparent_ ? (view_ ? painter_.snapshot(window_, view_.Get()) : nullptr)
                          : WindowlessPainter::snapshotWindowed(window_);
      result = *out != nullptr;
      return true;
    }
    case DEF_MSG_PUT_CONTEXT_MENU:
      contextMenu_ = static_cast<WORD>(lParam);
      if (Subclass* record = subclassRecord()) record->contextMenu = contextMenu_;
      result = 1;
      return true;
    case DEF_MSG_GET_CONTEXT_MENU:
      if (auto* out = reinterpret_cast<WORD*>(lParam)) *out = contextMenu_;
      result = 1;
      return true;
    case DEF_MSG_PUT_OPACITY:
      opacity_ = static_cast<BYTE>(lParam);
      ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE);
      result = 1;
      return true;
    case DEF_MSG_GET_OPACITY:
      if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = opacity_;
      result = 1;
      return true;
    case DEF_MSG_LOAD_MOVIE_USING_STREAM: {
      auto* out = reinterpret_cast<IStream**>(lParam);
      if (!hasControl || out == nullptr) return true;
      *out = openMovieStream(library_, window_, std::nullopt);
      result = 1;
      return true;
    }
    case DEF_MSG_LOAD_MOVIE_USING_STREAM_TO_LAYER: {
      auto* block = reinterpret_cast<StreamToLayerBlock*>(lParam);
      if (!hasControl || block == nullptr || block->stream == nullptr) return true;
      *block->stream = openMovieStream(library_, window_, block->layer);
      result = 1;
      return true;
    }
    default:
      return false;  // 0x1407 and 0x140D: default processing
  }
}

}  // namespace kov::player
