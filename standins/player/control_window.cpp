#include "control_window.h"

#include <windowsx.h>

#include "control.h"
#include "module.h"

namespace kov::control {
namespace {

constexpr char kClassName[] = "KovPlayerControlWindow";
LONG g_windows = 0;

LRESULT CALLBACK windowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* control = reinterpret_cast<Control*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (control == nullptr) return ::DefWindowProcA(window, msg, wParam, lParam);
  switch (msg) {
    case WM_TIMER:
      if (wParam == kFrameTimerId) control->onTimer();
      return 0;
    case kLoadNotifyMessage:
      control->onLoadNotification(static_cast<uint32_t>(wParam));
      return 0;
    case WM_PAINT:
      control->onPaint(window, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      control->onSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_CONTEXTMENU: {
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      control->onContextMenu(window, screen);
      return 0;
    }
    case WM_COMMAND:
      control->onMenuCommand(LOWORD(wParam));
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    default: {
      LRESULT result = 0;
      if (control->onInput(msg, wParam, lParam, &result)) return result;
    }
  }
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

bool acquireClass() {
  if (g_windows++ > 0) return true;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = moduleInstance();
  windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.lpszClassName = kClassName;
  if (::RegisterClassExA(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    --g_windows;
    return false;
  }
  return true;
}

void releaseClass() {
  if (--g_windows == 0) ::UnregisterClassA(kClassName, moduleInstance());
}

HWND createWindow(Control* control, DWORD style, HWND parent, const RECT& position) {
  if (!acquireClass()) return nullptr;
  HWND window = ::CreateWindowExA(0, kClassName, "", style, position.left, position.top,
                                  position.right - position.left, position.bottom - position.top,
                                  parent, nullptr, moduleInstance(), control);
  if (window == nullptr) releaseClass();
  return window;
}

}  // namespace

HWND createMessageWindow(Control* control) {
  return createWindow(control, 0, HWND_MESSAGE, RECT{0, 0, 0, 0});
}

HWND createChildWindow(Control* control, HWND parent, const RECT& position) {
  return createWindow(control, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, position);
}

void destroyControlWindow(HWND window) {
  if (window == nullptr) return;
  ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  ::DestroyWindow(window);
  releaseClass();
}

}  // namespace kov::control
