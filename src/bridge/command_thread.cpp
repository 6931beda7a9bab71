/*
 * Runs a supplied pass on a worker thread at a fixed interval until a quit event is signalled.
 * start creates a manual-reset quit event with a name unique to the process and the call, stores
 * the pass and starts run. stop signals the event and waits; if the thread has not ended in time
 * it is terminated, and then both handles are closed.
 */
#include "bridge/command_thread.h"

#include <atomic>
#include <string>
#include <utility>

namespace kov::bridge {
namespace {

constexpr wchar_t kQuitEventName[] = L"CommandThreadQuitEvent";
constexpr DWORD kTerminatedExitCode = 1;

// Names live in the session's namespace: a name of its own per process and thread object keeps
// other projectors (and other registries of this process) from sharing the event.
win::ScopedKernelHandle createQuitEvent() {
  // The counter is shared by every CommandThread in the process and is atomic, so each start gets
  // a distinct name, even when called from different threads.
  static std::atomic<unsigned> sequence{0};
  const std::wstring name = std::wstring(kQuitEventName) + L"-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(sequence++);
  win::ScopedKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
  // When the name already exists, CreateEventW returns that existing event. Replacing it with an
  // unnamed event keeps this thread's quit signal to itself.
  if (event && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  }
  return event;
}

}  // namespace

bool CommandThread::start(std::function<void()> pass) {
  if (running()) return false;
  win::ScopedKernelHandle quitEvent = createQuitEvent();
  if (!quitEvent) return false;
  // pass_ and quitEvent_ are set before CreateThread because run reads both as soon as it starts.
  pass_ = std::move(pass);
  quitEvent_ = std::move(quitEvent);
  thread_.reset(::CreateThread(nullptr, 0, &CommandThread::run, this, 0, &threadId_));
  // If the thread cannot be created, the event is closed again and running() stays false; pass_
  // keeps the new function.
  if (!thread_) {
    quitEvent_.reset();
    return false;
  }
  return true;
}

void CommandThread::stop(DWORD timeoutMs) {
  if (!running()) return;
  ::SetEvent(quitEvent_.get());
  if (::WaitForSingleObject(thread_.get(), timeoutMs) != WAIT_OBJECT_0) {
    ::TerminateThread(thread_.get(), kTerminatedExitCode);
    ::WaitForSingleObject(thread_.get(), INFINITE);
  }
  thread_.reset();
  quitEvent_.reset();
  threadId_ = 0;
}

DWORD WINAPI CommandThread::run(void* self) {
  auto* thread = static_cast<CommandThread*>(self);
  const HANDLE quit = thread->quitEvent_.get();
  // The event is checked before each pass. Waiting on it for the interval also serves as the
  // sleep, so stop ends the wait at once instead of after a full tick.
  while (::WaitForSingleObject(quit, 0) == WAIT_TIMEOUT) {
    try {
      // Exceptions from a pass are swallowed, so one failing tick does not end the thread.
      thread->pass_();
    } catch (...) {
    }
    if (::WaitForSingleObject(quit, kTickIntervalMs) != WAIT_TIMEOUT) break;
  }
  return 0;
}

}  // namespace kov::bridge
