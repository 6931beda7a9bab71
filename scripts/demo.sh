#!/usr/bin/env bash
# Builds everything, packages the demo title with kovpack and runs it under Wine until its main
# form is closed, then says how it ended. Without a display of your own the script runs the title
# on a virtual one, saves a screenshot and closes the title after KOV_DEMO_SECONDS (8).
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
cmake --build --preset linux -j "$jobs" --target kovpack kovas
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out/title"
cp -r "$root/demo/." "$out/title/"
"$root/demo/make-movie.sh" "$root/build/linux/tools/kovas/kovas" "$out/title/main.swf"

echo "==> packaging demo/title.json"
"$root/build/linux/tools/kovpack/kovpack" build "$out/title/title.json" \
  --projector "$root/build/win32/src/app/projector.exe" -o "$out/KovDemo.exe"
"$root/build/linux/tools/kovpack/kovpack" inspect "$out/KovDemo.exe" | head -20

had_display="${DISPLAY:-}"
kov_wine_session_start
echo "==> running $out/KovDemo.exe under Wine (display $DISPLAY)"
set +e
(cd "$out" && wine KovDemo.exe) &
title=$!
if [ -z "$had_display" ]; then
  # Nobody can see this display: show what the title shows, then close it as a user would.
  sleep "${KOV_DEMO_SECONDS:-8}"
  import -window root "$out/screenshot.png" && echo "demo: screenshot of the running title in $out/screenshot.png"
  xdotool key alt+F4
fi
wait "$title"
status=$?
set -e
echo "demo: ran build/demo/KovDemo.exe, exit status $status"
exit "$status"
