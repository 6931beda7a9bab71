#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native tree (clang, ASan+UBSan, fuzzers)
# and the Windows tree (MinGW i686), runs the native tests, then the Windows tests under Wine.
# Exits non-zero when anything fails.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
cd "$root"
"$here/setup.sh" || exit 1
source "$here/env.sh"
source "$here/wine-session.sh"

jobs="${KOV_JOBS:-$(nproc)}"
logs="$root/build/test-logs"
mkdir -p "$logs"
rm -f "$logs"/*.log
status=0

step() { echo; echo "==> $*"; }

step "native build (clang, ASan+UBSan)"
if cmake --preset linux >"$logs/native-configure.log" 2>&1 && cmake --build --preset linux -j "$jobs"; then
  step "native tests"
  ctest --preset linux -j "$jobs" 2>&1 | tee "$logs/native-ctest.log"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
else
  cat "$logs/native-configure.log"; echo "native build FAILED"; status=1
fi

step "Windows build (MinGW-w64 i686)"
if cmake --preset win32 >"$logs/win32-configure.log" 2>&1 && cmake --build --preset win32 -j "$jobs"; then
  step "Windows tests under Wine"
  kov_wine_session_start
  ctest --preset win32 -j "$jobs" 2>&1 | tee "$logs/win32-ctest.log"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
else
  cat "$logs/win32-configure.log"; echo "Windows build FAILED"; status=1
fi

step "summary"
for tree in native win32; do
  if [ -f "$logs/$tree-ctest.log" ]; then
    echo "$tree: $(grep -E 'tests passed|tests failed' "$logs/$tree-ctest.log" | tail -1)"
  else
    echo "$tree: not run"
  fi
done
if [ "$status" = 0 ]; then echo "ALL TESTS PASSED"; else echo "TESTS FAILED"; fi
exit "$status"
