#!/usr/bin/env bash
# Builds the optimised native tree and runs every benchmark; each prints its ratios against a
# baseline measured in the same run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here/.."
"$here/setup.sh"
cmake --preset linux-release >/dev/null
benches=(bench_package bench_bridge_codec bench_swf_reader bench_renderer bench_avm1 bench_layered_composition)
cmake --build --preset linux-release -j "${KOV_JOBS:-$(nproc)}" --target "${benches[@]}"
for name in "${benches[@]}"; do
  bench="build/linux-release/bench/$name"
  echo "==> $bench"
  "$bench" --benchmark_color=false
done
