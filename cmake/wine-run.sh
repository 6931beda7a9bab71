#!/usr/bin/env bash
# Runs a Windows program under the test Wine prefix and passes its exit status through.
# scripts/wine-session.sh prepares the prefix, the display and a persistent wineserver.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../scripts/env.sh"
export WINEPREFIX="$KOV_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export DISPLAY="${DISPLAY:-:99}"
exec wine "$@"
