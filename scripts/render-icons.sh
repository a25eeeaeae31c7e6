#!/usr/bin/env bash
# Renders the program's icon (res/icons/quorvel.svg) into the PNG sizes that are
# installed beside the scalable one. Run after changing the picture; needs rsvg-convert
# (Debian librsvg2-bin). The build itself uses the committed PNGs.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../res/icons" && pwd)
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$icons/quorvel.svg" -o "$icons/hicolor/${size}x${size}/quorvel-messenger.png"
done
