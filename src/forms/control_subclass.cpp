#include "forms/control_subclass.h"

#include <windowsx.h>
#include <oleidl.h>

#include <cstdio>

#include "forms/form.h"
#include "forms/form_window_messages.h"
#include "player/host_protocol.h"

namespace kov::forms {
namespace {

// The control window's own GWLP_USERDATA belongs to the control: the form travels in a property.
constexpr wchar_t kFormProperty[] = L"KovForm";

enum class Button { Left, Middle, Right };

void debugLine(const char* format, int id) {
  char line[64];
  std::snprintf(line, sizeof(line), format, id);
  ::OutputDebugStringA(line);
}

LRESULT passOn(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcW(form.previousControlProcedure, window, message, wParam, lParam);
}

// Screen saver: once the cursor has moved in both directions since the first position seen, the
// embedding parent gets a mouse move that ends the saver.
void checkMouseMoveExit(Form& form) {
  if (!form.mouseMoveExits) return;
  POINT cursor = {};
  if (!::GetCursorPos(&cursor)) return;
  if (form.firstCursorX == 0 && form.firstCursorY == 0) {
    form.firstCursorX = cursor.x;
    form.firstCursorY = cursor.y;
    return;
  }
  if (cursor.x != form.firstCursorX && cursor.y != form.firstCursorY && form.embeddingParent) {
    ::SendMessageW(form.embeddingParent, WM_MOUSEMOVE, 0, 0);
  }
}

void recordDragAnchor(Form& form, LPARAM lParam) {
  RECT host = {};
  ::GetWindowRect(form.host, &host);
  form.dragAnchorX = host.left + GET_X_LPARAM(lParam);
  form.dragAnchorY = host.top + GET_Y_LPARAM(lParam);
  form.dragStartLeft = host.left;
  form.dragStartTop = host.top;
  form.dragging = 1;
}

void dragTo(Form& form, LPARAM lParam) {
  if (!form.dragging || !form.dragMode) return;
  RECT outer = {};
  ::GetWindowRect(form.window, &outer);
  const int left = outer.left + (form.dragStartLeft - form.dragAnchorX + GET_X_LPARAM(lParam));
  const int top = outer.top + (form.dragStartTop - form.dragAnchorY + GET_Y_LPARAM(lParam));
  ::MoveWindow(form.window, left, top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
}

void showContextMenu(Form& form, LPARAM lParam) {
  if (!form.contextMenu) return;
  RECT host = {};
  ::GetWindowRect(form.host, &host);
  form.contextMenu(form, POINT{host.left + GET_X_LPARAM(lParam), host.top + GET_Y_LPARAM(lParam)});
}

std::uint32_t modeOf(const Form& form, Button button) {
  switch (button) {
    case Button::Left: return form.leftButtonMode;
    case Button::Middle: return form.middleButtonMode;
    default: return form.rightButtonMode;
  }
}

LRESULT onButton(Form& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam, Button button, bool down,
                 const char* name) {
  switch (modeOf(form, button)) {
    case 1:
      ::OutputDebugStringA(name);
      if (down || button != Button::Right) return 0;
      showContextMenu(form, lParam);
      return passOn(form, window, message, wParam, lParam);
    case 2:
      if (down) {
        if (!form.dragMode) form.beginDrag();
        if (form.dragAllowed) recordDragAnchor(form, lParam);
      } else {
        if (form.dragMode) form.endDrag();
        if (button != Button::Right) form.dragging = 0;
      }
      return 0;
    default:
      if (button == Button::Left && down) {
        checkMouseMoveExit(form);
        if (form.dragAllowed) {
          recordDragAnchor(form, lParam);
          ::SetCapture(form.window);
        }
      } else if (button == Button::Left && form.dragging) {
        form.dragging = 0;
        ::ReleaseCapture();
      } else if (button == Button::Right && !down) {
        showContextMenu(form, lParam);
      }
      return passOn(form, window, message, wParam, lParam);
  }
}

}  // namespace

HWND findControlWindow(const Form& form) {
  if (form.host == nullptr || form.perPixelTransparent) return form.host;
  IOleWindow* oleWindow = nullptr;
  player::QueryInterfaceBlock query{IID_IOleWindow, reinterpret_cast<void**>(&oleWindow), E_FAIL};
  ::SendMessageW(form.host, player::DEF_MSG_QUERY_INTERFACE, 0, reinterpret_cast<LPARAM>(&query));
  HWND controlWindow = nullptr;
  if (SUCCEEDED(query.result) && oleWindow != nullptr) {
    if (FAILED(oleWindow->GetWindow(&controlWindow))) controlWindow = nullptr;
    oleWindow->Release();
  }
  return controlWindow != nullptr && ::IsWindow(controlWindow) ? controlWindow : form.host;
}

bool installControlSubclass(Form& form, HWND controlWindow) {
  if (controlWindow == nullptr) controlWindow = form.host;
  if (controlWindow == nullptr || form.previousControlProcedure != nullptr) return false;
  if (!::SetPropW(controlWindow, kFormProperty, &form)) return false;
  form.previousControlProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&controlSubclassProcedure)));
  if (form.previousControlProcedure == nullptr) {
    ::RemovePropW(controlWindow, kFormProperty);
    return false;
  }
  form.controlWindow = controlWindow;
  return true;
}

void removeControlSubclass(Form& form) {
  if (form.controlWindow == nullptr || form.previousControlProcedure == nullptr) return;
  if (::IsWindow(form.controlWindow)) {
    ::SetWindowLongPtrW(form.controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(form.previousControlProcedure));
    ::RemovePropW(form.controlWindow, kFormProperty);
  }
  form.previousControlProcedure = nullptr;
  form.controlWindow = nullptr;
}

LRESULT CALLBACK controlSubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Form* found = static_cast<Form*>(::GetPropW(window, kFormProperty));
  if (found == nullptr || found->previousControlProcedure == nullptr) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  Form& form = *found;
  switch (message) {
    case WM_MOVE:
      if (form.perPixelTransparent) {
        RECT host = {};
        ::GetWindowRect(window, &host);
        ::MoveWindow(form.window, host.left, host.top, host.right - host.left, host.bottom - host.top, TRUE);
        ::OutputDebugStringW(L"subclass wm_move\n");
      }
      break;
    case WM_SETFOCUS:
      debugLine("setfocus child form %d\n", form.id);
      return 0;
    case WM_KILLFOCUS:
      if (reinterpret_cast<HWND>(wParam) != form.window) form.raise(formChangeFocusEvent(form.nameText(), false));
      debugLine("killfocus child form %d\n", form.id);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      if (form.keyPressExits && form.embeddingParent) ::SendMessageW(form.embeddingParent, WM_MOUSEMOVE, 0, 0);
      if (wParam == VK_ESCAPE) onEscapeKey(form);
      break;
    case WM_SYSKEYDOWN:
      if (wParam != VK_F4) break;
      onAltF4(form);
      return 0;
    case WM_MOUSEMOVE:
      checkMouseMoveExit(form);
      dragTo(form, lParam);
      break;
    case WM_LBUTTONDOWN: return onButton(form, window, message, wParam, lParam, Button::Left, true, "WM_LBUTTONDOWN\n");
    case WM_LBUTTONUP: return onButton(form, window, message, wParam, lParam, Button::Left, false, "WM_LBUTTONUP\n");
    case WM_MBUTTONDOWN: return onButton(form, window, message, wParam, lParam, Button::Middle, true, "WM_MBUTTONDOWN\n");
    case WM_MBUTTONUP: return onButton(form, window, message, wParam, lParam, Button::Middle, false, "WM_MBUTTONUP\n");
    case WM_RBUTTONDOWN: return onButton(form, window, message, wParam, lParam, Button::Right, true, "WM_RBUTTONDOWN\n");
    case WM_RBUTTONUP: return onButton(form, window, message, wParam, lParam, Button::Right, false, "WM_RBUTTONUP\n");
    case WM_NCDESTROY: {
      const WNDPROC previous = form.previousControlProcedure;
      removeControlSubclass(form);
      return ::CallWindowProcW(previous, window, message, wParam, lParam);
    }
    default:
      break;
  }
  return passOn(form, window, message, wParam, lParam);
}

}  // namespace kov::forms
