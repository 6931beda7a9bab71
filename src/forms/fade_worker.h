// A form's fade worker thread and its quit event (unnamed, manual-reset, created non-signalled).
#pragma once
#include <windows.h>

#include <functional>

#include "win/scoped_handle.h"

namespace kov::forms {

class FadeWorker {
 public:
  // Waits `timeoutMs` of the quit event; true when the worker must end.
  using Body = std::function<void(HANDLE quit)>;

  FadeWorker() = default;
  ~FadeWorker() { stop(); }
  FadeWorker(const FadeWorker&) = delete;
  FadeWorker& operator=(const FadeWorker&) = delete;

  bool start(Body body);
  // Signals the quit event and waits up to `timeoutMs` for the thread, handling messages sent to
  // the calling thread meanwhile, so that a worker blocked in a SendMessage (or ShowWindow) to
  // this thread's windows can finish; a thread still running then is terminated with its exit
  // code. Idempotent.
  void stop(DWORD timeoutMs = 10000);
  bool running() const { return thread_.valid(); }
  DWORD threadId() const { return threadId_; }

 private:
  static DWORD WINAPI threadMain(void* self);

  Body body_;
  win::ScopedKernelHandle thread_;
  win::ScopedKernelHandle quit_;
  DWORD threadId_ = 0;
};

}  // namespace kov::forms
