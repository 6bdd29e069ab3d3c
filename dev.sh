#!/usr/bin/env bash
# The project's two everyday commands, for a fresh Debian 12 machine:
#   ./dev.sh run    installs what is missing, builds, and starts the editor
#   ./dev.sh test   installs what is missing, builds, and runs every test
# and one for the Windows build of the core:
#   ./dev.sh windows-check   cross-compiles the core with mingw-w64
# and one for the README's pictures:
#   ./dev.sh screenshots     redraws them under Xvfb from the samples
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
  windows-check)
    TBL_WINDOWS_CHECK=1 ./scripts/install-deps.sh
    cmake -S . -B "$BUILD-windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DTBL_BUILD_GUI=OFF -DTBL_BUILD_CLI=OFF -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD-windows" -j "$JOBS"
    ;;
  screenshots)
    build
    ./scripts/screenshots.sh "$BUILD/docs/make_screenshots" docs/images
    ;;
  *)
    echo "usage: ./dev.sh run | test | windows-check | screenshots" >&2
    exit 2
    ;;
esac
