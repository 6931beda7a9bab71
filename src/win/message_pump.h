// One step of a nested message loop on the user-interface thread.
#pragma once
#include <windows.h>

namespace kov::win {

// Takes the thread's next message (waiting for one) and dispatches it. False when the thread is
// quitting (WM_QUIT, posted again for the outer loop) or the message could not be taken.
inline bool dispatchNextMessage() {
  MSG message;
  const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
  if (got == 0) {
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  if (got == -1) return false;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return true;
}

}  // namespace kov::win
