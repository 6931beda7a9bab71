#!/usr/bin/env bash
# Redraws projector.ico (16, 32 and 48 pixel images) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48; do
  convert -size ${s}x${s} xc:none -fill '#1d4e89' -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $((s/6)),$((s/6))" \
    -fill '#f5b700' -draw "polygon $((s*3/10)),$((s/4)) $((s*3/10)),$((s*3/4)) $((s*3/4)),$((s/2))" \
    "/tmp/kov-icon-$s.png"
done
convert /tmp/kov-icon-16.png /tmp/kov-icon-32.png /tmp/kov-icon-48.png projector.ico
rm -f /tmp/kov-icon-*.png
