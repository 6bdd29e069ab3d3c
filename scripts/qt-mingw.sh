#!/usr/bin/env bash
# Qt 6 base for mingw-w64, built statically from Debian's own source package
# (the version of the host's Qt tools, which the build runs as moc, rcc and
# uic) and kept in the user's cache folder:
#   ${XDG_CACHE_HOME:-~/.cache}/tbledit/qt-mingw/<Qt version>-<options hash>
# Only Core, Gui, Widgets, Test and the Windows and offscreen platform
# plugins; no OpenGL, SQL, network or D-Bus. Built once per machine: a
# folder is taken only when its stamp file says its install finished, so a
# build cut short is never used and the next run builds again.
#
#   scripts/qt-mingw.sh     prints the install folder (the last line)
#
# Every step runs under nice (NICE="" turns that off), with JOBS jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
read -r -a nice <<<"${NICE-nice -n 19}"

# The source package whose version the host tools have, e.g. 6.4.2+dfsg-10.
package_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${package_version%%+*}
qt_version=${qt_version%%-*}

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  # Direct2D stays: Qt 6.4 builds the DirectWrite font code, which the
  # Windows platform links to, only with it.
  -DFEATURE_sql=OFF -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON
  -DFEATURE_freetype=ON  # the offscreen platform (window tests) needs it
  -DFEATURE_tabletevent=OFF  # Debian's sources leave out the tablet headers (wintab)
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
  -DFEATURE_androiddeployqt=OFF
  # Qt's own copies of its libraries, never a host library or pkg-config.
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF
)
# The options, the toolchain and the compiler name the cached build.
key=$( {
  echo "$package_version"
  printf '%s\n' "${options[@]}"
  cat cmake/mingw-w64.cmake
  x86_64-w64-mingw32-g++-posix --version | head -n 1
} | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tbledit/qt-mingw
prefix=$cache/$qt_version-$key
stamp=$prefix/.tbledit-complete

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/work-$qt_version-$key
rm -rf "$work" "$prefix"  # a build cut short: its install is not taken
mkdir -p "$work"
echo "== Qt $package_version for mingw-w64: fetching Debian's source package" >&2
(cd "$work" && apt-get source -qq "qt6-base=$package_version" >/dev/null 2>"$work/fetch.log") || {
  cat "$work/fetch.log" >&2
  echo "apt-get source qt6-base=$package_version failed (is there a deb-src line? TBL_WINDOWS_GUI=1 scripts/install-deps.sh adds one)" >&2
  exit 1
}
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { echo "no qt6-base source folder in $work" >&2; exit 1; }

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Qt's precompiled headers are cached too.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_BASEDIR=$work
fi
echo "== Qt: configuring (log: $work/configure.log)" >&2
"${nice[@]}" cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" "${launcher[@]}" >"$work/configure.log" 2>&1 || {
  tail -n 40 "$work/configure.log" >&2
  echo "Qt's configure failed (log: $work/configure.log)" >&2
  exit 1
}
echo "== Qt: building with $jobs jobs (log: $work/build.log)" >&2
"${nice[@]}" cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "Qt's build failed (log: $work/build.log)" >&2
  exit 1
}
"${nice[@]}" cmake --install "$work/build" >"$work/install.log" 2>&1 || {
  tail -n 20 "$work/install.log" >&2
  exit 1
}
# Qt's licences go with it, into every program built against it: Debian's
# summary of who holds what under which licence, and the licence texts.
mkdir -p "$prefix/licenses"
cp "$src/debian/copyright" "$prefix/licenses/copyright"
cp -r "$src/LICENSES" "$prefix/licenses/"
# The stamp is written last: Qt's files name the folder they are installed
# in, so they are installed in place and only the stamp says they are whole.
sync
printf '%s\n' "$package_version" "${options[@]}" >"$stamp.partial"
mv "$stamp.partial" "$stamp"
sync
rm -rf "$work"
echo "$prefix"
