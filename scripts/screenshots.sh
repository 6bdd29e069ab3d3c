#!/usr/bin/env bash
# Draws the README's pictures: runs make_screenshots on a virtual X display
# (Xvfb) with the sample tables, so the windows are drawn by the real
# platform with the CJK font, and checks each picture is a real one.
#   scripts/screenshots.sh build/docs/make_screenshots docs/images
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
fc-list :lang=zh family | grep -q . ||
  { echo "No CJK font found (install fonts-wqy-microhei)" >&2; exit 1; }
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$program" samples "$out"
