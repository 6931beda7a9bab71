// Input of a windowless control: mouse messages hit-tested against the movie, keyboard
// messages while the host has the focus, both handed to IOleInPlaceObjectWindowless.
#include <windows.h>
#include <windowsx.h>

#include "player/control_host.h"

namespace kov::player {
namespace {

bool isMouseMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_SETCURSOR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      return true;
    default:
      return false;
  }
}

bool isKeyboardMessage(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSDEADCHAR:
    case WM_HELP:
    case WM_CANCELMODE:
    case WM_MBUTTONDBLCLK:
    case WM_IME_CHAR:
      return true;
    default:
      return message >= 0x281 && message <= 0x291;  // the IME messages
  }
}

// Messages whose lParam carries screen coordinates (or none at all, WM_SETCURSOR).
bool hasScreenPoint(UINT message) {
  return message == WM_MOUSEWHEEL || message == WM_CONTEXTMENU || message == WM_SETCURSOR;
}

}  // namespace

bool ControlHost::hitsMovie(UINT message, LPARAM lParam) {
  if (captured_) return true;
  if (viewLevel_ < 7 || !view_) return false;
  POINT point;
  if (message == WM_SETCURSOR || (message == WM_CONTEXTMENU && lParam == -1)) {
    ::GetCursorPos(&point);
    ::ScreenToClient(window_, &point);
  } else {
    point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (hasScreenPoint(message)) ::ScreenToClient(window_, &point);
  }
  DWORD hit = HITRESULT_OUTSIDE;
  auto* viewEx = static_cast<IViewObjectEx*>(view_.Get());
  return SUCCEEDED(viewEx->QueryHitPoint(DVASPECT_CONTENT, &position_, point, 0, &hit)) && hit == HITRESULT_HIT;
}

LRESULT ControlHost::forwardToControl(UINT message, WPARAM wParam, LPARAM lParam, HRESULT& hr) {
  LRESULT result = 0;
  hr = S_FALSE;
  if (!windowlessObject_) return 0;
  // The control may end the host's life from inside its handler.
  AddRef();
  ++forwarding_;
  const win::ComPtr<IOleInPlaceObjectWindowless> object = windowlessObject_;
  hr = object->OnWindowMessage(message, wParam, lParam, &result);
  --forwarding_;
  Release();
  return result;
}

bool ControlHost::handleWindowlessInput(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const bool menuSuppressed = contextMenu_ == 0;
  if (isMouseMessage(message)) {
    if (!hitsMovie(message, lParam)) return false;
    if (menuSuppressed && (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_CONTEXTMENU)) {
      result = 0;
      return true;
    }
    if (message == WM_CONTEXTMENU) return false;
    HRESULT hr = S_OK;
    if (message != WM_SETCURSOR) {
      forwardToControl(WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), MAKELPARAM(HTCLIENT, message), hr);
    }
    AddRef();
    result = forwardToControl(message, wParam, lParam, hr);
    defaultProcessing(message, wParam, lParam);
    Release();
    return true;
  }
  if (hasFocus_ && isKeyboardMessage(message)) {
    if (menuSuppressed && message == WM_KEYDOWN && wParam == VK_APPS) {
      result = 0;
      return true;
    }
    HRESULT hr = S_OK;
    result = forwardToControl(message, wParam, lParam, hr);
    return hr != S_FALSE;
  }
  return false;
}

}  // namespace kov::player
