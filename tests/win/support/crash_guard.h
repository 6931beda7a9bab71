// Under Wine a crashing program can end with exit code 0. Test programs call this first so that
// an unhandled exception ends the process with kCrashExitCode instead.
#pragma once

namespace kov::test {
inline constexpr int kCrashExitCode = 99;
void installCrashGuard();
}
