# Sourced by the scripts that run Windows programs. Prepares the test Wine prefix (Managed=N so
# hidden windows do not stall without a window manager), starts Xvfb when DISPLAY is unset, keeps
# one wineserver for the whole run and stops what it started when the calling script exits.
kov_wine_session_start() {
  export WINEPREFIX="$KOV_WINEPREFIX"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  KOV_STARTED_XVFB=""
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in 99 98 97 96 95; do
      if [ ! -e "/tmp/.X$n-lock" ]; then break; fi
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    KOV_STARTED_XVFB=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
  fi
  if [ ! -f "$WINEPREFIX/.kov-ready" ]; then
    # A new prefix is made with a short-lived server, so the registry is on disk afterwards.
    echo "wine: preparing the test prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.kov-ready"
  fi
  # One server for the whole run; exits 2 when one already runs for this prefix, which is then
  # left to whoever started it.
  KOV_STARTED_WINESERVER=""
  if wineserver -p; then KOV_STARTED_WINESERVER=1; fi
  wine cmd /c exit >/dev/null 2>&1 || true
  trap kov_wine_session_stop EXIT
}

kov_wine_session_stop() {
  if [ -n "${KOV_STARTED_WINESERVER:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "${KOV_STARTED_XVFB:-}" ]; then
    kill "$KOV_STARTED_XVFB" >/dev/null 2>&1 || true
    wait "$KOV_STARTED_XVFB" 2>/dev/null || true
  fi
}
