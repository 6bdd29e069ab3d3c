#!/usr/bin/env bash
# The editor for Windows, made on Debian and tried under wine:
#   - Qt 6 base for mingw-w64 from Debian's sources, once per machine
#     (scripts/qt-mingw.sh keeps it in the user's cache folder);
#   - tbledit.exe and tbltool.exe cross-built statically against it, with
#     the window tests, in WINDOWS_GUI_BUILD_FOLDER/bin;
#   - the smoke run, scripts/windows-gui-smoke.sh: the programs under wine
#     on a virtual display, in the Chinese locale.
#
#   scripts/windows-gui.sh WINDOWS_GUI_BUILD_FOLDER [--no-smoke]
#
# ./dev.sh windows-gui installs what it needs and calls this. Every build
# step runs under nice (NICE="" turns that off), with JOBS jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 WINDOWS_GUI_BUILD_FOLDER [--no-smoke]" >&2; exit 2; }
build=$1
smoke=1
[ "${2:-}" = --no-smoke ] && smoke=0
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
read -r -a nice <<<"${NICE-nice -n 19}"
started=$(date +%s)

qt=$(scripts/qt-mingw.sh | tail -n 1)
echo "== Qt for mingw-w64: $qt ($(($(date +%s) - started)) s)"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$build"
# A tree made with another generator or against another Qt is configured
# afresh (the Qt it found first stays in its cache otherwise).
if [ -f "$build/CMakeCache.txt" ] &&
  { ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt" ||
    ! grep -qx "CMAKE_PREFIX_PATH:[A-Z]*=$qt" "$build/CMakeCache.txt"; }; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# As the Windows build of tbltool is made (-O2, no debug information), with
# the window; Qt's tools (moc, rcc, uic) are the host's.
"${nice[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DTBL_BUILD_GUI=ON -DTBL_BUILD_BENCH=OFF \
  "${launcher[@]}" >"$build/configure.log" 2>&1 || {
  tail -n 30 "$build/configure.log" >&2
  exit 1
}
gui_tests=$(sed -n 's/^tbl_gui_test(\(.*\))$/\1/p' tests/gui/CMakeLists.txt)
# shellcheck disable=SC2086  # the test names are words
"${nice[@]}" cmake --build "$build" -j "$jobs" --target tbledit tbltool $gui_tests
echo "== tbledit.exe and tbltool.exe built in $build/bin ($(($(date +%s) - started)) s)"

if [ $smoke = 1 ]; then
  # The window tests run there too, on the offscreen platform.
  # shellcheck disable=SC2086  # the test names are words
  scripts/windows-gui-smoke.sh "$build" $gui_tests
fi
echo "== windows-gui: done in $(($(date +%s) - started)) s"
