// Raising a control host's notifications: every event goes first as WM_NOTIFY (SendMessageA)
// to the host's parent, when it has one, then to the event listener under the listener lock.
// Records are filled here: hwndFrom is the host, idFrom its GWL_ID, null texts become "".
#pragma once
#include <windows.h>
#include <objidl.h>

#include <mutex>

#include "player/host_protocol.h"

namespace kov::player {

class ControlNotifications {
 public:
  using Listener = decltype(EventListenerBlock::listener);

  explicit ControlNotifications(HWND host) : host_(host) {}

  // A null function removes the listener. Safe from any thread.
  void setListener(Listener listener, void* user);

  void fsCommand(const wchar_t* command, const wchar_t* args);  // _W, then _A
  void flashCall(const wchar_t* request);                       // _W, then _A
  void progress(LONG percent);
  void readyStateChange(LONG state);
  void paintStage(HDC dc, DWORD stage);
  void updateRect(const RECT& rect);
  void frameBits(void* bits);
  // The four load-external-resource notifications (_A, _EX_A, _W, _EX_W) for one request;
  // returns and stores the final handled value in the request.
  BOOL loadExternalResource(ResourceRequest& request);

 private:
  void deliver(NMHDR& header, UINT code);

  HWND host_;
  std::recursive_mutex listenerLock_;
  Listener listener_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace kov::player
