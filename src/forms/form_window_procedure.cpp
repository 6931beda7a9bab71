// The minimal form window procedure: the form's pointer, painting, the host's layout and size
// limits. Every other message gets default processing.
#include "forms/form_window_procedure.h"

#include "forms/form.h"

namespace kov::forms {

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  Form* form = Form::fromWindow(window);
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (HDC dc = ::BeginPaint(window, &paint)) {
        form->paint(dc);
        ::EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_SIZE:
      form->layoutHost();
      return 0;
    case WM_GETMINMAXINFO:
      form->fillMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace kov::forms
