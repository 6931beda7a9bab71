// The form window procedure: the form's pointer from WM_CREATE on, then each message handed to
// its handler in form_window_messages.cpp. Messages without a Form get default processing.
#include "forms/form_window_procedure.h"

#include "forms/form.h"
#include "forms/form_window_messages.h"
#include "player/host_protocol.h"

namespace kov::forms {

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  Form* form = Form::fromWindow(window);
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      if (form->id == 0 && form->mainFormDestroyed) form->mainFormDestroyed(*form);
      break;
    case kDestroyWindowsLaterMessage:
      form->destroyWindows();
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case WM_MOVE:
    case WM_MOVING:
      onFormMoved(*form);
      break;
    case WM_SIZING:
      form->raiseReposition();
      break;
    case WM_SIZE:
      if (onFormSized(*form, wParam)) return 1;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      onFormFocus(*form, message == WM_SETFOCUS, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_PAINT: {
      ::OutputDebugStringW(L"WM_PAINT");
      PAINTSTRUCT paint;
      if (HDC dc = ::BeginPaint(window, &paint)) {
        form->paint(dc);
        ::EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_CLOSE:
      onFormCloseRequest(*form);
      return 0;
    case WM_ACTIVATEAPP:
      form->raise(appChangeFocusEvent(wParam == 1));
      break;
    case WM_GETMINMAXINFO:
      form->fillMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
      break;
    case WM_WINDOWPOSCHANGED:
      raiseEdgeHits(*form);
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->hwndFrom == form->host && header->code == player::DEF_NOTIFY_FLASH_CALL_W) {
        if (form->flashCall) form->flashCall(*form, *header);
        return 1;
      }
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) onEscapeKey(*form);
      break;
    case WM_SYSKEYDOWN:
      if (wParam != VK_F4) break;
      onAltF4(*form);
      return 0;
    case WM_SYSCOMMAND:
      onSystemCommand(*form, wParam);
      break;
    case WM_DROPFILES:
      onFilesDropped(*form, reinterpret_cast<HDROP>(wParam));
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kov::forms
