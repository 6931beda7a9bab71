#!/usr/bin/env bash
# expect-exit.sh STATUS COMMAND...: runs COMMAND in a fresh empty directory and succeeds only
# when its exit status is STATUS.
set -u
expected="$1"; shift
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$@"
status=$?
echo "exit status $status (expected $expected)"
[ "$status" = "$expected" ]
