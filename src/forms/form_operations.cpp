// The form interface: slots 0-66 and 101-104 (the menu slots are in form_menu_slots.cpp).
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string_view>

#include "bridge/integer_text.h"
#include "bridge/kvx_text.h"
#include "bridge/movie_calls.h"
#include "forms/control_calls.h"
#include "forms/form.h"
#include "player/host_protocol.h"

namespace kov::forms {
namespace {

constexpr wchar_t kCallVariable[] = L"kov.__callFunction";
constexpr wchar_t kCallSeparator[] = L"!}}v{}!";

std::int32_t number(const kvx_char* text) { return bridge::parseInteger(bridge::fromKvx(text)); }

std::u16string_view view(const kvx_char* text) {
  return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

bool isText(const kvx_char* text, std::wstring_view expected) {
  return text != nullptr && std::wstring_view(text) == expected;
}

RECT outerRect(HWND window) {
  RECT rect = {};
  if (window) ::GetWindowRect(window, &rect);
  return rect;
}

}  // namespace

void KVX_CALL Form::destroy(int32_t destroyFlags) {
  if (destroyFlags & KVX_DESTROY_FREE) {
    delete this;
  } else {
    this->~Form();
  }
}

int32_t KVX_CALL Form::getId() { return id; }
kvx_handle KVX_CALL Form::getWindow() { return window; }
kvx_handle KVX_CALL Form::getInstance() { return constructionInstance; }
kvx_handle KVX_CALL Form::getControlHost() { return host; }
int32_t KVX_CALL Form::isTopMost() { return (flags & flag::kTopMost) ? 1 : 0; }
const kvx_char* KVX_CALL Form::getTitleText() { return title.c_str(); }

int32_t KVX_CALL Form::loadMaskFileAt(const kvx_char* path, const kvx_char* x, const kvx_char* y) {
  return loadMaskFrom(path, number(x), number(y)) ? 1 : 0;
}

int32_t KVX_CALL Form::invokeMovieFunction(const kvx_char* name, const kvx_char* arguments,
                                           const kvx_char* separator) {
  if (usesExternalInterface) {
    const std::u16string request = bridge::encodeInvokeXml(view(name), view(arguments), view(separator));
    return callMovieXml(bridge::kvxText(request));
  }
  const std::u16string call = bridge::encodeCall(view(name), view(arguments), view(separator));
  return SUCCEEDED(ControlCalls(host).setVariable(kCallVariable, bridge::kvxText(call))) ? 1 : 0;
}

int32_t KVX_CALL Form::invokeMovieFunction2(const kvx_char* name, const kvx_char* arguments,
                                            const kvx_char* separator) {
  return invokeMovieFunction(name, arguments, separator);
}

void KVX_CALL Form::setSizeLimits(const kvx_char* maxW, const kvx_char* maxH, const kvx_char* minW,
                                  const kvx_char* minH) {
  maxWidth = number(maxW);
  maxHeight = number(maxH);
  minWidth = number(minW);
  minHeight = number(minH);
  sizeLimitsOn = true;
}

void KVX_CALL Form::disableDropTarget() { ::DragAcceptFiles(window, FALSE); }
void KVX_CALL Form::enableDropTarget() { ::DragAcceptFiles(window, TRUE); }

void KVX_CALL Form::gotoFrame(const kvx_char* frame) {
  ControlCalls(host).putValue(player::DEF_MSG_GOTO_FRAME, number(frame));
}

void KVX_CALL Form::gotoLabel(const kvx_char* label) { ControlCalls(host).gotoLabel(L"/", label); }

void KVX_CALL Form::hide() {
  ::ShowWindow(window, SW_HIDE);
  if (host) ::ShowWindow(host, SW_HIDE);
}

void KVX_CALL Form::clearMask() {
  flags &= ~flag::kMask;
  ::SetWindowRgn(window, nullptr, TRUE);
}

void KVX_CALL Form::setNoCaption(const kvx_char* value) {
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  if (isText(value, L"false")) {
    ::SetWindowLongPtrW(window, GWL_STYLE, style | WS_CAPTION);
    const RECT rect = outerRect(window);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ::MoveWindow(window, rect.left - 1, rect.top, width, height, TRUE);
    ::MoveWindow(window, rect.left, rect.top, width, height, TRUE);
    return;
  }
  if ((style & WS_CAPTION) == WS_CAPTION) ::SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
  ::InvalidateRect(window, nullptr, TRUE);
  ::UpdateWindow(window);
}

void KVX_CALL Form::maximize() {
  ::ShowWindow(window, SW_MAXIMIZE);
  raiseSizeEvent(SizeEventKind::Maximize);
  if (windowStateEvent) windowStateEvent(*this, WindowStateEvent::Maximize);
}

void KVX_CALL Form::minimize() {
  ::ShowWindow(window, SW_SHOWMINIMIZED);
  raiseSizeEvent(SizeEventKind::Minimize);
  if (windowStateEvent) windowStateEvent(*this, WindowStateEvent::Minimize);
}

void KVX_CALL Form::restore() {
  ::ShowWindow(window, SW_RESTORE);
  raiseSizeEvent(SizeEventKind::Restore);
  if (windowStateEvent) windowStateEvent(*this, WindowStateEvent::Restore);
}

void KVX_CALL Form::setFocus() { ::SetFocus(window); }

void KVX_CALL Form::setStatusText(const kvx_char* text) {
  if (statusBar) ::SendMessageW(statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text ? text : L""));
}

void KVX_CALL Form::shake(const kvx_char* count) {
  const RECT rect = outerRect(window);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  for (std::int32_t i = number(count); i > 0; --i) {
    ::MoveWindow(window, rect.left + 2, rect.top + 2, width, height, TRUE);
    ::Sleep(10);
    ::MoveWindow(window, rect.left - 2, rect.top - 2, width, height, TRUE);
    ::Sleep(10);
  }
  ::MoveWindow(window, rect.left, rect.top, width, height, TRUE);
}

void KVX_CALL Form::show() {
  ::ShowWindow(window, SW_SHOW);
  if (host) ::ShowWindow(host, SW_SHOW);
}

void KVX_CALL Form::reserved25() {}
void KVX_CALL Form::reserved26() {}

int32_t KVX_CALL Form::loadMaskFile(const kvx_char* path) { return loadMaskFrom(path, 0, 0) ? 1 : 0; }

const kvx_char* KVX_CALL Form::showModal() {
  returned_ = modalHandler ? modalHandler(*this) : std::wstring();
  return returned_.c_str();
}

void KVX_CALL Form::showStatusBar() {
  if (!statusBarCreated) {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    statusBar = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 1, 1, 100, 1, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), creationInstance, nullptr);
    statusBarCreated = statusBar != nullptr;
  }
  if (statusBar) ::ShowWindow(statusBar, SW_SHOW);
}

void KVX_CALL Form::beginDrag() {
  dragMode = true;
  dragAllowed = true;
}

void KVX_CALL Form::endDrag() {
  dragMode = false;
  dragAllowed = false;
}

int32_t KVX_CALL Form::setAlpha(const kvx_char* value) {
  return applyOpacity(static_cast<std::uint32_t>(number(value))) ? 1 : 0;
}

void KVX_CALL Form::setBaseURL(const kvx_char* url) { ControlCalls(host).putText(player::DEF_MSG_PUT_BASE_W, url); }
void KVX_CALL Form::setBgColor(const kvx_char* color) {
  ControlCalls(host).putText(player::DEF_MSG_PUT_BGCOLOR_W, color);
}

void Form::moveOuter(int x, int y, int width, int height) { ::MoveWindow(window, x, y, width, height, TRUE); }

int32_t KVX_CALL Form::getHeight() {
  const RECT rect = outerRect(window);
  return rect.bottom - rect.top;
}

void KVX_CALL Form::setHeight(const kvx_char* value) {
  const RECT rect = outerRect(window);
  moveOuter(rect.left, rect.top, rect.right - rect.left, number(value));
}

int32_t KVX_CALL Form::reserved37() { return 0; }

void KVX_CALL Form::setTitle(const kvx_char* text) { ::SetWindowTextW(window, text ? text : L""); }
void KVX_CALL Form::setTitleUnicode(const kvx_char* text) { setTitle(text); }

const kvx_char* KVX_CALL Form::getTitle() {
  wchar_t buffer[2049] = {};
  ::GetWindowTextW(window, buffer, 2049);
  returned_ = buffer;
  return returned_.c_str();
}

int32_t KVX_CALL Form::isVisible() { return ::IsWindowVisible(window) ? 1 : 0; }

void KVX_CALL Form::setVisible(const kvx_char* value) {
  if (isText(value, L"false")) {
    hide();
  } else {
    show();
  }
}

int32_t KVX_CALL Form::getWidth() {
  const RECT rect = outerRect(window);
  return rect.right - rect.left;
}

void KVX_CALL Form::setWidth(const kvx_char* value) {
  const RECT rect = outerRect(window);
  moveOuter(rect.left, rect.top, number(value), rect.bottom - rect.top);
}

const kvx_char* KVX_CALL Form::getWindowState() {
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  if (style & WS_MAXIMIZE) return L"max";
  if (style & WS_MINIMIZE) return L"min";
  return L"nor";
}

int32_t KVX_CALL Form::getX() { return outerRect(window).left; }

void KVX_CALL Form::setX(const kvx_char* value) {
  const RECT rect = outerRect(window);
  moveOuter(number(value), rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

int32_t KVX_CALL Form::getY() { return outerRect(window).top; }

void KVX_CALL Form::setY(const kvx_char* value) {
  const RECT rect = outerRect(window);
  moveOuter(rect.left, number(value), rect.right - rect.left, rect.bottom - rect.top);
}

void Form::setStyleBit(LONG_PTR bit, bool on) {
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  ::SetWindowLongPtrW(window, GWL_STYLE, on ? style | bit : style & ~bit);
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void KVX_CALL Form::setMaxButton(int32_t on) { setStyleBit(WS_MAXIMIZEBOX, on != 0); }
void KVX_CALL Form::setMinButton(int32_t on) { setStyleBit(WS_MINIMIZEBOX, on != 0); }
void KVX_CALL Form::setSysButton(int32_t on) { setStyleBit(WS_SYSMENU, on != 0); }

void KVX_CALL Form::close() {
  if (closeHandler) closeHandler(*this);
}

void KVX_CALL Form::setStyle(const kvx_char* style) {
  const StyleBits current{static_cast<std::uint32_t>(::GetWindowLongPtrW(window, GWL_STYLE)),
                          static_cast<std::uint32_t>(::GetWindowLongPtrW(window, GWL_EXSTYLE))};
  if (const auto next = changeStyle(view(style), current)) {
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(next->exStyle));
    ::SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(next->style));
  }
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void KVX_CALL Form::reserved55() {}

void KVX_CALL Form::setMouseMode(const kvx_char* mode) {
  if (const auto parsed = parseMouseMode(view(mode))) mouseMode = *parsed;
}

int32_t KVX_CALL Form::checkMouseMode(const kvx_char* mode) { return parseMouseMode(view(mode)) ? 0 : 1; }
int32_t KVX_CALL Form::checkMouseMode2(const kvx_char* mode) { return checkMouseMode(mode); }

int32_t KVX_CALL Form::setVariable(const kvx_char* name, const kvx_char* value) {
  return ControlCalls(host).setVariable(name, value);
}

int32_t KVX_CALL Form::setScaleMode(int32_t mode) {
  return SUCCEEDED(ControlCalls(host).putValue(player::DEF_MSG_PUT_SCALE_MODE, mode)) ? 1 : 0;
}

int32_t KVX_CALL Form::setAlignMode(int32_t mode) {
  return SUCCEEDED(ControlCalls(host).putValue(player::DEF_MSG_PUT_ALIGN_MODE, mode)) ? 1 : 0;
}

const kvx_char* KVX_CALL Form::getVariable(const kvx_char* name) {
  returned_ = ControlCalls(host).getVariable(name);
  return returned_.c_str();
}

int32_t KVX_CALL Form::loadMovieLayer(const kvx_char* layer, const kvx_char* url) {
  return SUCCEEDED(ControlCalls(host).loadMovie(number(layer), url)) ? 1 : 0;
}

int32_t KVX_CALL Form::setBase(const kvx_char* url) {
  return SUCCEEDED(ControlCalls(host).putText(player::DEF_MSG_PUT_BASE_W, url)) ? 1 : 0;
}

int32_t KVX_CALL Form::setVariable2(const kvx_char* name, const kvx_char* value) {
  return SUCCEEDED(ControlCalls(host).setVariable(name, value)) ? 1 : 0;
}

void KVX_CALL Form::enableExitHandler() { exitHandlerEnabled = true; }

void KVX_CALL Form::setMouseMoveExits(int32_t on) { mouseMoveExits = on != 0; }
void KVX_CALL Form::setKeyPressExits(int32_t on) { keyPressExits = on != 0; }

int32_t KVX_CALL Form::callMovieXml(const kvx_char* request) {
  ControlCalls(host).callFunction(request);
  return 1;
}

int32_t KVX_CALL Form::callMovieFunction(const kvx_char* path, const kvx_char* joinedArguments) {
  std::wstring call = path ? path : L"";
  call += kCallSeparator;
  if (joinedArguments) call += joinedArguments;
  return SUCCEEDED(ControlCalls(host).setVariable(kCallVariable, call.c_str())) ? 1 : 0;
}

}  // namespace kov::forms
