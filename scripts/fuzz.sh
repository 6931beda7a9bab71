#!/usr/bin/env bash
# Exploratory fuzzing: runs libFuzzer targets of the native tree with fresh random seeds, longer
# than the test command does. The test command runs each target with one fixed seed, so a red run
# always means a change, never a lucky draw; new faults are found here.
#
#   scripts/fuzz.sh [-t SECONDS] [-n ROUNDS] [TARGET...]
#
# SECONDS per round (default 60), ROUNDS per target (default 1), TARGETs by name (fuzz_render,
# fuzz_avm1_interpreter, ...; default all). Every round starts from the committed seeds and the
# inputs earlier rounds kept in build/linux/fuzz/corpus. A crashing input is written to
# build/linux/fuzz/crashes/ with the seed that found it; the exit status is 1 when any round
# crashed. Add a crashing input, once fixed, to fuzz/corpus/<name>/ so every test run replays it.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
seconds=60
rounds=1
while getopts "t:n:" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    n) rounds="$OPTARG" ;;
    *) sed -n '5,6p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

"$here/setup.sh" || exit 1
source "$here/env.sh"
cmake --preset linux >/dev/null && cmake --build --preset linux || exit 1

build="$root/build/linux/fuzz"
crashes="$build/crashes"
mkdir -p "$crashes"
if [ $# -eq 0 ]; then
  set -- $(cd "$build" && find . -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
fi

status=0
for target in "$@"; do
  program="$build/$target"
  [ -x "$program" ] || { echo "no fuzz target $target"; status=1; continue; }
  seeds="$root/fuzz/corpus/${target#fuzz_}"
  kept="$build/corpus/${target#fuzz_}"
  mkdir -p "$kept"
  for ((round = 1; round <= rounds; round++)); do
    seed=$(( (RANDOM << 15 | RANDOM) + 1 ))
    echo "==> $target, seed $seed, ${seconds}s"
    if ! "$program" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 \
         -artifact_prefix="$crashes/$target-seed$seed-" "$kept" "$seeds" >"$build/$target.log" 2>&1; then
      cp "$build/$target.log" "$crashes/$target-seed$seed.log"
      echo "$target crashed (seed $seed), log in $crashes/$target-seed$seed.log:"
      grep -m5 -E "ERROR|runtime error|SUMMARY|Test unit written" "$build/$target.log"
      status=1
    fi
  done
done
exit "$status"
