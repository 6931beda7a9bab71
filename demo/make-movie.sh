#!/usr/bin/env bash
# Compiles the demo's movie from demo/main.as with kovas: make-movie.sh KOVAS OUT.swf
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
kovas="${1:?usage: make-movie.sh KOVAS OUT.swf}"
out="${2:?usage: make-movie.sh KOVAS OUT.swf}"
"$kovas" "$here/main.as" -o "$out"
