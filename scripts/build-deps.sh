#!/usr/bin/env bash
# Cross-builds the Windows (i686) dependencies that Debian ships only as sources: OpenSSL's
# libcrypto (Blowfish and SHA kept) and the FreeImage core. The result is a prefix under
# $KOV_DEPS_PREFIX, keyed on this recipe: a second run with an unchanged recipe does nothing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
source "$here/env.sh"

recipe_files=("$0" "$root/cmake/deps/freeimage.mk" "$root/cmake/deps/freeimage_left_out_plugins.cpp")
recipe_key="$(cat "${recipe_files[@]}" | sha256sum | cut -c1-16)"
stamp="$KOV_DEPS_PREFIX/.recipe-$recipe_key"
if [ -f "$stamp" ]; then
  echo "build-deps: cached prefix $KOV_DEPS_PREFIX is current"
  exit 0
fi
# --check: only say (by the exit status) whether the cached prefix is current.
[ "${1:-}" = --check ] && exit 1

cross=i686-w64-mingw32
jobs="$(nproc)"
work="$KOV_CACHE/deps-build"
rm -rf "$work" "$KOV_DEPS_PREFIX"
mkdir -p "$work" "$KOV_DEPS_PREFIX/lib" "$KOV_DEPS_PREFIX/include"
cd "$work"

echo "build-deps: fetching Debian sources of openssl and freeimage"
apt-get source -q --download-only openssl/bookworm freeimage >/dev/null 2>&1
dpkg-source -x --skip-patches openssl_*.dsc openssl >/dev/null 2>&1
dpkg-source -x freeimage_*.dsc freeimage >/dev/null 2>&1

echo "build-deps: building libcrypto for $cross"
(
  cd openssl
  ./Configure mingw no-shared no-tests no-asm no-engine no-dso no-ssl3 no-comp \
    no-srp no-psk no-ocsp no-cms no-ts no-ct no-dgram no-sock no-legacy \
    --cross-compile-prefix="$cross-" --prefix="$KOV_DEPS_PREFIX" --libdir=lib >configure.log 2>&1 \
    || { cat configure.log; exit 1; }
  make -s build_generated >build.log 2>&1 || { tail -40 build.log; exit 1; }
  make -s -j"$jobs" libcrypto.a >>build.log 2>&1 || { tail -40 build.log; exit 1; }
  cp libcrypto.a "$KOV_DEPS_PREFIX/lib/"
  cp -r include/openssl "$KOV_DEPS_PREFIX/include/"
)
grep -q BF_set_key "$KOV_DEPS_PREFIX/include/openssl/blowfish.h"

echo "build-deps: building the FreeImage core for $cross"
make -s -j"$jobs" -f "$root/cmake/deps/freeimage.mk" \
  SRC="$work/freeimage/Source" STUBS="$root/cmake/deps/freeimage_left_out_plugins.cpp" \
  CXX="$cross-g++-posix" CC="$cross-gcc-posix" AR="$cross-ar" OUT="$work/freeimage-obj" \
  >freeimage.log 2>&1 || { tail -40 freeimage.log; exit 1; }
cp "$work/freeimage-obj/libFreeImage.a" "$KOV_DEPS_PREFIX/lib/"
cp "$work/freeimage/Source/FreeImage.h" "$KOV_DEPS_PREFIX/include/"

echo "build-deps: staging header-only libraries"
cp -r /usr/include/nlohmann /usr/include/CLI "$KOV_DEPS_PREFIX/include/"

rm -rf "$work"
touch "$stamp"
echo "build-deps: prefix ready at $KOV_DEPS_PREFIX"
