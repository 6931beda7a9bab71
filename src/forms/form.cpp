#include "forms/form.h"

#include "forms/control_calls.h"
#include "forms/control_subclass.h"
#include "forms/form_window_procedure.h"

namespace kov::forms {

static_assert(ws::kPopup == WS_POPUP && ws::kChild == WS_CHILD && ws::kMinimize == WS_MINIMIZE &&
              ws::kVisible == WS_VISIBLE && ws::kClipChildren == WS_CLIPCHILDREN && ws::kMaximize == WS_MAXIMIZE &&
              ws::kCaption == WS_CAPTION && ws::kBorder == WS_BORDER && ws::kDlgFrame == WS_DLGFRAME &&
              ws::kSysMenu == WS_SYSMENU && ws::kThickFrame == WS_THICKFRAME && ws::kMinimizeBox == WS_MINIMIZEBOX &&
              ws::kMaximizeBox == WS_MAXIMIZEBOX && ws::kOverlappedWindow == WS_OVERLAPPEDWINDOW &&
              ws::kExToolWindow == WS_EX_TOOLWINDOW && ws::kExLayered == WS_EX_LAYERED);

Form::Form(player::PlayerLibrary& library, HINSTANCE instance, std::int32_t formId)
    : constructionInstance(instance), id(formId), library_(library) {}

Form::~Form() { destroyWindows(); }

void Form::destroyWindows() {
  stopFadeWorker();
  removeControlSubclass(*this);
  // A per-pixel host is a top-level window owned by the form window: it goes first.
  if (host != nullptr && ::IsWindow(host)) ::DestroyWindow(host);
  host = nullptr;
  // The window procedure lets go of the form on WM_NCDESTROY, so WM_DESTROY still reaches it.
  if (window != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
  window = nullptr;
}

Form* Form::fromWindow(HWND window) {
  return reinterpret_cast<Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool Form::applyOpacity(std::uint32_t value) {
  const BYTE opacity = static_cast<BYTE>(value & 0xFF);
  if (perPixelTransparent) return ControlCalls(host).putOpacity(opacity);
  if (window == nullptr) return false;
  const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (!(exStyle & WS_EX_LAYERED)) ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  return ::SetLayeredWindowAttributes(window, 0, opacity, LWA_ALPHA) != 0;
}

bool Form::applyOpacityFromWorker(std::uint32_t value) {
  if (perPixelTransparent) return ControlCalls(host).putOpacityFrom(static_cast<BYTE>(value & 0xFF), 1000);
  return applyOpacity(value);
}

void Form::paint(HDC dc) {
  if ((flags & flag::kMask) && ready && maskBitmap) {
    BITMAP description = {};
    if (::GetObjectW(maskBitmap.get(), sizeof(description), &description)) {
      win::ScopedDc memory(::CreateCompatibleDC(dc));
      win::ScopedSelection selection(memory.get(), maskBitmap.get());
      ::BitBlt(dc, 0, 0, description.bmWidth, description.bmHeight, memory.get(), 0, 0, SRCCOPY);
    }
  }
  if ((flags & flag::kFixedMovieSize) && paintReady) {
    RECT client;
    ::GetClientRect(window, &client);
    win::ScopedGdiObject brush(::CreateSolidBrush(surroundColour));
    win::ScopedSelection selection(dc, brush.get());
    ::Rectangle(dc, client.left, client.top, client.right, client.bottom);
  }
}

void Form::layoutHost() {
  if (host == nullptr || perPixelTransparent || window == nullptr) return;
  RECT client;
  ::GetClientRect(window, &client);
  if (flags & flag::kFixedMovieSize) {
    const int width = static_cast<int>(movieWidth);
    const int height = static_cast<int>(movieHeight);
    ::MoveWindow(host, client.right / 2 - width / 2, client.bottom / 2 - height / 2, width, height, TRUE);
  } else {
    ::MoveWindow(host, 0, 0, client.right, client.bottom, TRUE);
  }
}

void Form::fillMinMaxInfo(MINMAXINFO& info) const {
  if (!sizeLimitsOn) return;
  info.ptMinTrackSize = {minWidth, minHeight};
  info.ptMaxTrackSize = {maxWidth, maxHeight};
}

bool Form::startFadeWorker() {
  return fadeWorker_.start([this](HANDLE quit) { runFade(quit); });
}

void Form::stopFadeWorker() { fadeWorker_.stop(); }

}  // namespace kov::forms
