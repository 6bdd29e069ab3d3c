#!/usr/bin/env bash
# Starts the editor; without a display, says how to run it under Xvfb.
set -euo pipefail
program="$1"; shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY is not set), so the editor window cannot be shown." >&2
  echo "To use it on a virtual display:  xvfb-run -a $program" >&2
  echo "With an X server running, set DISPLAY (for example DISPLAY=:0 ./dev.sh run)." >&2
  exit 1
fi
exec "$program" "$@"
