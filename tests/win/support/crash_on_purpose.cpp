// Crashes with an access violation after installing the crash guard; its exit code proves that
// a crash under Wine is reported as a failure.
#include <cstdio>

#include "crash_guard.h"

int main() {
  kov::test::installCrashGuard();
  std::puts("crashing on purpose");
  std::fflush(stdout);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
