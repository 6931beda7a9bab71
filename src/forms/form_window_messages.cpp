#include "forms/form_window_messages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "forms/form.h"

namespace kov::forms {
namespace {

void debugLine(const char* format, int id) {
  char line[64];
  std::snprintf(line, sizeof(line), format, id);
  ::OutputDebugStringA(line);
}

bool isMainForm(const Form& form) { return form.id == 0; }

int clamp(int value, int minimum, int maximum) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

}  // namespace

void onFormMoved(Form& form) {
  if (form.perPixelTransparent && form.host) {
    RECT outer = {};
    ::GetWindowRect(form.window, &outer);
    // The host does not move itself on a sent WM_MOVE; without this the subclass would put the
    // form window back onto the host's old place.
    RECT host = {};
    ::GetWindowRect(form.host, &host);
    if (host.left != outer.left || host.top != outer.top) {
      ::SetWindowPos(form.host, nullptr, outer.left, outer.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SendMessageW(form.host, WM_MOVE, 0, MAKELPARAM(outer.left, outer.top));
  }
  form.raiseReposition();
}

bool onFormSized(Form& form, WPARAM kind) {
  if (kind == SIZE_MAXIMIZED) form.raiseSizeEvent(SizeEventKind::Maximize);
  if (kind == SIZE_RESTORED) form.raiseSizeEvent(SizeEventKind::Restore);
  if (form.sizeLimitsOn) {
    RECT outer = {};
    ::GetWindowRect(form.window, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int allowedWidth = clamp(width, form.minWidth, form.maxWidth);
    const int allowedHeight = clamp(height, form.minHeight, form.maxHeight);
    if (allowedWidth != width || allowedHeight != height) {
      ::MoveWindow(form.window, outer.left, outer.top, allowedWidth, allowedHeight, TRUE);
      return true;
    }
  }
  form.layoutHost();
  form.raiseSizeEvent(SizeEventKind::Resize);
  return false;
}

void onFormCloseRequest(Form& form) {
  if (form.exitHandlerEnabled) {
    if (isMainForm(form)) form.raise(appExitEvent());
    form.raise(formCloseEvent());
    return;
  }
  if (isMainForm(form)) {
    form.close();
  } else {
    form.hide();
  }
}

void onEscapeKey(Form& form) {
  if (!form.escapeCloses) return;
  if (isMainForm(form)) {
    form.close();
  } else {
    ::ShowWindow(form.window, SW_HIDE);
  }
}

void onAltF4(Form& form) {
  if (form.exitHandlerEnabled) {
    form.raise(appExitEvent());
  } else if (form.altF4Closes) {
    form.close();
  }
}

void raiseEdgeHits(Form& form) {
  RECT outer = {};
  RECT work = {};
  ::GetWindowRect(form.window, &outer);
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
  if (outer.left <= work.left) form.raise(edgeHitEvent(ScreenEdge::Left));
  if (outer.right >= work.right) form.raise(edgeHitEvent(ScreenEdge::Right));
  if (outer.top <= work.top) form.raise(edgeHitEvent(ScreenEdge::Top));
  if (outer.bottom >= work.bottom) form.raise(edgeHitEvent(ScreenEdge::Bottom));
}

void onFilesDropped(Form& form, HDROP drop) {
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::u16string> paths;
  paths.reserve(count);
  for (UINT i = 0; i < count; ++i) {
    wchar_t buffer[1024] = {};
    const UINT length = ::DragQueryFileW(drop, i, buffer, 1024);
    paths.emplace_back(reinterpret_cast<const char16_t*>(buffer), length < 1024 ? length : 1023);
  }
  ::DragFinish(drop);
  form.raise(dragDropEvent(paths));
}

void onSystemCommand(Form& form, WPARAM command) {
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
      if (form.applicationMinimize) form.applicationMinimize(form);
      break;
    case SC_MAXIMIZE:
      form.raiseSizeEvent(SizeEventKind::Maximize);
      break;
    case SC_RESTORE:
      form.raiseSizeEvent(SizeEventKind::Restore);
      break;
    default:
      break;
  }
}

void onFormFocus(Form& form, bool gained, HWND gaining) {
  if (gained) {
    form.raise(formChangeFocusEvent(form.nameText(), true));
    debugLine("setfocus main form %d\n", form.id);
    return;
  }
  if (gaining != form.host) form.raise(formChangeFocusEvent(form.nameText(), false));
  debugLine("killfocus main form %d\n", form.id);
}

}  // namespace kov::forms
