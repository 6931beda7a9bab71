#!/usr/bin/env bash
# Writes the demo's first movie: a 550x400 Flash 8 movie of one frame on a dark blue background.
# (Stands in until the demo movies are compiled from source by the movie compiler.)
set -euo pipefail
out="${1:?usage: make-movie.sh OUT.swf}"
# "FWS", version 8, length 30, frame 0..11000 x 0..8000 twips, 24 fps, 1 frame,
# SetBackgroundColor #1d4e89, ShowFrame, End.
printf '\x46\x57\x53\x08\x1e\x00\x00\x00\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00\x00\x18\x01\x00\x43\x02\x1d\x4e\x89\x40\x00\x00\x00' >"$out"
