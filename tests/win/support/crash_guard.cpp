#include "crash_guard.h"

#include <windows.h>

#include <cstdio>

namespace kov::test {
namespace {

LONG WINAPI endOnUnhandledException(EXCEPTION_POINTERS* info) {
  const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
  std::fprintf(stderr, "unhandled exception 0x%08lx: ending with exit code %d\n",
               static_cast<unsigned long>(code), kCrashExitCode);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), kCrashExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void installCrashGuard() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(endOnUnhandledException);
}

}  // namespace kov::test
