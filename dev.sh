#!/usr/bin/env bash
# The project's two everyday commands, for a fresh Debian 12 machine:
#   ./dev.sh run    installs what is missing, builds, and starts the editor
#   ./dev.sh test   installs what is missing, builds, and runs every test
# and one for the Windows build:
#   ./dev.sh windows-test    cross-builds tbltool and the tests with mingw-w64
#                            and runs them under wine (scripts/windows-test.sh)
# Needs only bash; everything else comes from Debian's packages.
set -euo pipefail
cd "$(dirname "$0")"
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

build() {
  ./scripts/install-deps.sh
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$JOBS"
}

case "${1:-}" in
  run)
    build
    shift
    exec ./scripts/run-editor.sh "$BUILD/app/tbledit" "$@"
    ;;
  test)
    build
    cd "$BUILD"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS"
    ;;
  windows-test)
    TBL_WINDOWS=1 ./scripts/install-deps.sh
    # The Linux tbltool, to compare the Windows one with.
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target tbltool
    exec ./scripts/windows-test.sh "$BUILD-windows" "$BUILD/cli/tbltool"
    ;;
  *)
    echo "usage: ./dev.sh run | test | windows-test" >&2
    exit 2
    ;;
esac
