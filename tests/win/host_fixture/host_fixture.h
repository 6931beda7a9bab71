// Shared set-up of the control host tests under Wine: our player control DLL mapped from memory
// by a PlayerLibrary with the control host installed, a visible parent window that records the
// WM_NOTIFY notifications of its host, control host windows (child, or layered top-level),
// event-listener recording, movies compiled from ActionScript, and bounded message pumping.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/host_protocol.h"
#include "player/player_library.h"
#include "win/com_ptr.h"
#include "win/flash_interface.h"

namespace kov::test {

// Pumps messages until `done` holds or `timeoutMs` passes; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
void pumpFor(DWORD ms);

// The bytes of kovplayer.dll (KOV_PLAYER_CONTROL_DLL); empty when it cannot be read.
std::vector<std::uint8_t> controlImage();
// kovplayer.dll mapped once per process, with installControlHost() done; null on failure.
player::PlayerLibrary* sharedPlayerLibrary();

// A one-frame movie compiled from ActionScript by kovas (version 8).
struct MovieSource {
  std::string script;
  int width = 200, height = 160;
  std::uint32_t background = 0x3366CC;  // 0xRRGGBB
  double frameRate = 24;
};
std::vector<std::uint8_t> compileMovie(const MovieSource& source);
// ActionScript that draws a filled rectangle in a new clip at `depth`.
std::string filledRectangle(int depth, int left, int top, int right, int bottom, std::uint32_t rgb);

// A notification copied out of its record while it was delivered.
struct Notification {
  UINT code = 0;
  HWND from = nullptr;
  UINT_PTR id = 0;
  std::wstring text;   // command, request or URL (ANSI texts widened)
  std::wstring text2;  // FSCommand args
  bool textWasNull = false;  // a text pointer of the record was null
  LONG value = 0;            // progress, ready state, paint stage
  RECT rect = {};
  IStream* stream = nullptr;
  BOOL handled = FALSE;
};
Notification decodeNotification(const NMHDR* record);

// Records what an event listener receives. `onRecord` runs during the listener call.
class ListenerRecorder {
 public:
  std::vector<Notification> received;
  std::function<void(NMHDR*)> onRecord;
  static void CALLBACK listener(HWND host, void* user, NMHDR* record);
  player::EventListenerBlock block() { return {&ListenerRecorder::listener, this}; }
};

struct HostOptions {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  int width = 200, height = 160;
  int id = 42;
  bool withParent = true;  // false: a top-level host (WS_POPUP) without parent
  bool ansiClass = false;  // CreateWindowExA on the ANSI class
  player::PlayerLibrary* library = nullptr;  // sharedPlayerLibrary() when null
};

// A visible parent window (unless withParent is false) and one control host window. The
// parent records every WM_NOTIFY; `onNotify` runs while the parent handles it.
class HostWindow {
 public:
  explicit HostWindow(const HostOptions& options = {});
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND parent() const { return parent_; }
  HWND host() const { return host_; }
  // Why the windows or the control are missing; empty when all is well.
  std::string problem() const;
  std::vector<Notification>& notifications() { return notifications_; }
  std::function<void(NMHDR*)> onNotify;

  // The control through DEF_MSG_QUERY_INTERFACE; null with no control.
  win::ComPtr<control::IShockwaveFlash> control() const;
  HRESULT queryInterface(REFIID iid, void** out) const;
  // Plays the movie through a file in a fresh temporary folder (put_Movie) and waits for
  // ready state 4 among the notifications.
  bool playFile(const std::vector<std::uint8_t>& movie);
  // Plays the movie through DEF_MSG_LOAD_MOVIE_FROM_MEMORY and waits for ready state 4.
  bool playMemory(const std::vector<std::uint8_t>& movie);
  bool sawReadyState(LONG state) const;
  // Destroys the host window now (the parent stays).
  void destroyHost();

 private:
  static LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND parent_ = nullptr;
  HWND host_ = nullptr;
  std::vector<Notification> notifications_;
  std::wstring folder_;
  DWORD creationError_ = 0;
  bool wantedParent_ = true;
};

// Pixel of the screen at a point in client coordinates of `window`, as 0xRRGGBB; -1 on failure.
long screenPixel(HWND window, POINT client);
// The same once `wanted` holds for it, pumping messages meanwhile (the display shows a window a
// moment after it was painted); after `timeoutMs` the last pixel read.
long screenPixelWhen(HWND window, POINT client, const std::function<bool(long)>& wanted, DWORD timeoutMs = 3000);
inline long screenPixelWhen(HWND window, POINT client, long expected, DWORD timeoutMs = 3000) {
  return screenPixelWhen(window, client, [expected](long pixel) { return pixel == expected; }, timeoutMs);
}

}  // namespace kov::test
