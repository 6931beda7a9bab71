#include "forms/fade_worker.h"

namespace kov::forms {

bool FadeWorker::start(Body body) {
  if (thread_.valid()) return false;
  quit_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!quit_) return false;
  body_ = std::move(body);
  thread_.reset(::CreateThread(nullptr, 0, &FadeWorker::threadMain, this, 0, &threadId_));
  if (!thread_) {
    quit_.reset();
    return false;
  }
  return true;
}

DWORD WINAPI FadeWorker::threadMain(void* self) {
  auto* worker = static_cast<FadeWorker*>(self);
  worker->body_(worker->quit_.get());
  return 0;
}

void FadeWorker::stop(DWORD timeoutMs) {
  if (!thread_.valid()) return;
  ::SetEvent(quit_.get());
  const DWORD start = ::GetTickCount();
  HANDLE thread = thread_.get();
  for (;;) {
    // Handles the messages other threads sent to this one, including ones already seen by an
    // earlier look at the queue; posted messages stay queued.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= timeoutMs) break;
    const DWORD wait = ::MsgWaitForMultipleObjectsEx(1, &thread, timeoutMs - elapsed, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (wait != WAIT_OBJECT_0 + 1) break;
  }
  if (::WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeThread(thread, &code)) ::TerminateThread(thread, code);
  }
  thread_.reset();
  quit_.reset();
  threadId_ = 0;
}

}  // namespace kov::forms
