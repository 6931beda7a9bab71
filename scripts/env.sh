# Shared locations of the build scripts (sourced, not run).
KOV_CACHE="${KOV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kov-projector}"
KOV_DEPS_PREFIX="$KOV_CACHE/i686-deps"
KOV_WINEPREFIX="${KOV_WINEPREFIX:-$KOV_CACHE/wineprefix}"
export KOV_CACHE KOV_DEPS_PREFIX KOV_WINEPREFIX
