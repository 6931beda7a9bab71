#!/usr/bin/env bash
# Builds the optimised native tree and runs every benchmark, then builds the Windows benchmarks
# and runs them under Wine; each prints its ratios against a baseline measured in the same run.
# `scripts/bench.sh native` or `scripts/bench.sh win32` runs one of the two sets.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here/.."
which="${1:-all}"
"$here/setup.sh"
if [ "$which" != win32 ]; then
  cmake --preset linux-release >/dev/null
  benches=(bench_package bench_bridge_codec bench_swf_reader bench_renderer bench_avm1 bench_layered_composition)
  cmake --build --preset linux-release -j "${KOV_JOBS:-$(nproc)}" --target "${benches[@]}"
  for name in "${benches[@]}"; do
    bench="build/linux-release/bench/$name"
    echo "==> $bench"
    "$bench" --benchmark_color=false
  done
fi
if [ "$which" != native ]; then
  # Command round trip through a form and start-up to the first painted frame, under Wine.
  source "$here/env.sh"
  cmake --preset win32 >/dev/null
  win_benches=(bench_command_round_trip bench_startup_paint)
  cmake --build --preset win32 -j "${KOV_JOBS:-$(nproc)}" --target "${win_benches[@]}"
  source "$here/wine-session.sh"
  kov_wine_session_start
  for name in "${win_benches[@]}"; do
    bench="build/win32/bench/$name.exe"
    echo "==> $bench (under Wine)"
    "$here/../cmake/wine-run.sh" "$bench"
  done
fi
