#include "player/control_notifications.h"

#include <string>

#include "player/movie_streams.h"

namespace kov::player {
namespace {

std::string toAnsi(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string ansi(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), size, nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(size) - 1);
  return ansi;
}

const wchar_t* orEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

void ControlNotifications::setListener(Listener listener, void* user) {
  std::lock_guard<std::recursive_mutex> lock(listenerLock_);
  listener_ = listener;
  user_ = listener ? user : nullptr;
}

void ControlNotifications::deliver(NMHDR& header, UINT code) {
  header.hwndFrom = host_;
  header.idFrom = static_cast<UINT_PTR>(::GetWindowLongW(host_, GWL_ID));
  header.code = code;
  if (HWND parent = ::GetParent(host_)) {
    ::SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  }
  std::lock_guard<std::recursive_mutex> lock(listenerLock_);
  if (listener_) listener_(host_, user_, &header);
}

void ControlNotifications::fsCommand(const wchar_t* command, const wchar_t* args) {
  FsCommandNotification<wchar_t> wide = {{}, orEmpty(command), orEmpty(args)};
  deliver(wide.header, DEF_NOTIFY_FSCOMMAND_W);
  const std::string ansiCommand = toAnsi(command), ansiArgs = toAnsi(args);
  FsCommandNotification<char> ansi = {{}, ansiCommand.c_str(), ansiArgs.c_str()};
  deliver(ansi.header, DEF_NOTIFY_FSCOMMAND_A);
}

void ControlNotifications::flashCall(const wchar_t* request) {
  FlashCallNotification<wchar_t> wide = {{}, orEmpty(request)};
  deliver(wide.header, DEF_NOTIFY_FLASH_CALL_W);
  const std::string ansiRequest = toAnsi(request);
  FlashCallNotification<char> ansi = {{}, ansiRequest.c_str()};
  deliver(ansi.header, DEF_NOTIFY_FLASH_CALL_A);
}

void ControlNotifications::progress(LONG percent) {
  ValueNotification record = {{}, percent};
  deliver(record.header, DEF_NOTIFY_PROGRESS);
}

void ControlNotifications::readyStateChange(LONG state) {
  ValueNotification record = {{}, state};
  deliver(record.header, DEF_NOTIFY_READY_STATE_CHANGE);
}

void ControlNotifications::paintStage(HDC dc, DWORD stage) {
  PaintStageNotification record = {{}, dc, stage};
  deliver(record.header, DEF_NOTIFY_PAINT_STAGE);
}

void ControlNotifications::updateRect(const RECT& rect) {
  UpdateRectNotification record = {{}, rect};
  deliver(record.header, DEF_NOTIFY_UPDATE_RECT);
}

void ControlNotifications::frameBits(void* bits) {
  FrameBitsNotification record = {{}, bits};
  deliver(record.header, DEF_NOTIFY_FRAME_BITS);
}

BOOL ControlNotifications::loadExternalResource(ResourceRequest& request) {
  const wchar_t* url = orEmpty(request.url);
  const char* ansiUrl = requestAnsiUrl(request);
  if (ansiUrl == nullptr) ansiUrl = "";

  LoadResourceNotification<char> ansi = {{}, ansiUrl, request.stream};
  deliver(ansi.header, DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_A);
  LoadResourceExNotification<char> ansiEx = {{}, ansiUrl, request.stream, request.handled};
  deliver(ansiEx.header, DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_A);
  request.handled = ansiEx.handled;

  LoadResourceNotification<wchar_t> wide = {{}, url, request.stream};
  deliver(wide.header, DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_W);
  LoadResourceExNotification<wchar_t> wideEx = {{}, url, request.stream, request.handled};
  deliver(wideEx.header, DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_W);
  request.handled = wideEx.handled;
  return request.handled;
}

}  // namespace kov::player
