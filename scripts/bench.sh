#!/usr/bin/env bash
# Builds the optimised native tree and runs every benchmark; each prints its ratios against a
# baseline measured in the same run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here/.."
"$here/setup.sh"
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "${KOV_JOBS:-$(nproc)}" --target bench_package bench_bridge_codec
for bench in build/linux-release/bench/bench_package build/linux-release/bench/bench_bridge_codec; do
  echo "==> $bench"
  "$bench" --benchmark_color=false
done
