#!/usr/bin/env bash
# Builds everything, packages the demo title with kovpack and runs it under Wine, then says what
# ran and how it ended.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
cd "$root"
"$here/setup.sh"
source "$here/env.sh"
source "$here/wine-session.sh"
jobs="${KOV_JOBS:-$(nproc)}"

echo "==> building the packager (native) and the Windows programs"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs" --target kovpack
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out/title"
cp -r "$root/demo/." "$out/title/"
"$root/demo/make-movie.sh" "$out/title/main.swf"

echo "==> packaging demo/title.json"
"$root/build/linux/tools/kovpack/kovpack" build "$out/title/title.json" \
  --projector "$root/build/win32/src/app/projector.exe" -o "$out/KovDemo.exe"
"$root/build/linux/tools/kovpack/kovpack" inspect "$out/KovDemo.exe" | head -20

kov_wine_session_start
echo "==> running $out/KovDemo.exe under Wine (display $DISPLAY)"
set +e
(cd "$out" && wine KovDemo.exe)
status=$?
set -e
echo "demo: ran build/demo/KovDemo.exe, exit status $status"
exit "$status"
