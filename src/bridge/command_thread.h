// The bridge's command thread: gives every runtime module periodic time on a thread of its own.
#pragma once
#include <windows.h>

#include <functional>

#include "win/scoped_handle.h"

namespace kov::bridge {

class CommandThread {
 public:
  static constexpr DWORD kTickIntervalMs = 40;
  static constexpr DWORD kStopTimeoutMs = 10000;

  CommandThread() = default;
  ~CommandThread() { stop(kStopTimeoutMs); }
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Starts the thread, which calls `pass` about every kTickIntervalMs until stop. The quit event
  // is manual-reset, named "CommandThreadQuitEvent-<process id>-<sequence>". False when already
  // started or when the event or thread cannot be created.
  bool start(std::function<void()> pass);

  // Signals the quit event, waits up to `timeoutMs` for the thread and terminates it if it has
  // not ended; closes both handles. Does nothing when not running.
  void stop(DWORD timeoutMs);

  bool running() const { return thread_.valid(); }

 private:
  static DWORD WINAPI run(void* self);

  std::function<void()> pass_;
  win::ScopedKernelHandle quitEvent_;
  win::ScopedKernelHandle thread_;
  DWORD threadId_ = 0;
};

}  // namespace kov::bridge
