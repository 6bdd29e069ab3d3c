#!/usr/bin/env bash
# The project's two everyday commands, for a fresh Debian 12 machine:
#   ./dev.sh run    installs what is missing, builds, and starts the editor
#   ./dev.sh test   installs what is missing, builds, and runs every test
# and one for the Windows build:
#   ./dev.sh windows-test [--full]
#                            cross-builds tbltool and the tests with mingw-w64
#                            and runs them under wine in the Chinese locale
#                            (--full: the default locale and the sample maker too)
#   ./dev.sh windows-gui     builds Qt for mingw-w64 from Debian's sources (once,
#                            kept in ~/.cache/tbledit/qt-mingw), then tbledit.exe,
#                            and tries the editor under wine on Xvfb
#   ./dev.sh windows-package the zip for Windows users, checked under wine
# and for releases and the README:
#   ./dev.sh package         builds the Debian package (.deb) with CPack from
#                            the everyday build
#   ./dev.sh package-test    builds it and checks its files, that it unpacks
#                            and that both programs start from it
#   ./dev.sh screenshots     redraws the README's pictures under Xvfb
# and for hunting memory and input faults (one clang tree, build-sanitize):
#   ./dev.sh sanitize-test [SECONDS]
#                            the test suite under ASan and UBSan (slow tests
#                            left out), then every fuzz target SECONDS (10) each
#   ./dev.sh fuzz [SECONDS]  every libFuzzer target (fuzz/) SECONDS (60) each
# and for speed:
#   ./dev.sh bench           builds, then runs the benchmark suite (bench/run-bench.sh)
# and for what does not fit every commit:
#   ./dev.sh soak            the full Windows run, the Windows editor and its zip,
#                            each fuzz target for a minute,
#                            the full kill campaign, the package built with
#                            Debian's build flags and its lintian run, the benchmarks
# Needs only bash; everything else comes from Debian's packages.
#
# Four build trees, each built once however many of these commands run:
# $BUILD (gcc: the suite, the package, the benchmarks), $BUILD-sanitize
# (clang with the sanitizers; the fuzz targets), $BUILD-windows (mingw-w64)
# and $BUILD-windows-gui (mingw-w64 with Qt; its Qt build and everything in
# it run under nice, NICE="" to turn that off).
# Every tree uses Ninja and ccache; the cache is the user's
# (~/.cache/ccache), shared by every tree and every checkout.
set -euo pipefail
cd "$(dirname "$0")"
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
# Paths inside the checkout are hashed relative to it, so another clone in
# another folder hits the same cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# Configures tree $1 with Ninja and ccache and the remaining arguments. A
# tree made before with another generator is configured afresh.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

# The everyday tree: gcc, with the hardening Debian builds its packages with
# (so that the tests run the programs the package ships). $1: ON to build
# the benchmarks too.
everyday_tree() {
  configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" \
    -DTBL_BUILD_BENCH="${1:-OFF}"
}

build() {
  ./scripts/install-deps.sh
  everyday_tree "${1:-OFF}"
  cmake --build "$BUILD" -j "$JOBS"
}

# The Debian package from the everyday tree (CPack strips the programs).
package() {
  TBL_PACKAGE=1 ./scripts/install-deps.sh
  build
  rm -f "$BUILD"/tbledit_*.deb
  (cd "$BUILD" && cpack -G DEB >/dev/null)
  ls "$BUILD"/tbledit_*.deb
}

# The package built apart with Debian's own build flags (dpkg-buildflags),
# without tests, as a Debian build would make it; for the soak.
package_debian_flags() {
  TBL_PACKAGE=1 ./scripts/install-deps.sh
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  configure "$BUILD-package" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF
  cmake --build "$BUILD-package" -j "$JOBS"
  rm -f "$BUILD-package"/tbledit_*.deb
  (cd "$BUILD-package" && cpack -G DEB >/dev/null)
  ./packaging/check-package.sh "$BUILD-package"/tbledit_*.deb
}

# The sanitizer tree: clang, every program under ASan and UBSan, the core
# instrumented for libFuzzer's coverage, and the fuzz targets linked from
# the same objects.
sanitize_tree() {
  TBL_FUZZ=1 ./scripts/install-deps.sh
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  configure "$BUILD-sanitize" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DTBL_BUILD_FUZZ=ON -DTBL_BUILD_BENCH=OFF
  cmake --build "$BUILD-sanitize" -j "$JOBS"
}

FUZZ_TARGETS=(fuzz_table_file fuzz_record_boxes fuzz_text_codec fuzz_number_syntax
              fuzz_csv_import fuzz_json_import)

# Every fuzz target for $1 seconds, seeded from samples/; stops at the first
# target that finds a fault (its input is kept in $BUILD-sanitize/).
run_fuzzers() {
  local seconds=$1 target corpus
  for target in "${FUZZ_TARGETS[@]}"; do
    corpus="$BUILD-sanitize/corpus/$target"
    mkdir -p "$corpus"
    cp samples/*.tbl "$corpus/" 2>/dev/null || true
    echo "== $target ($seconds s)"
    "$BUILD-sanitize/fuzz/$target" -max_total_time="$seconds" -max_len=65536 \
      -artifact_prefix="$BUILD-sanitize/" "$corpus" >"$BUILD-sanitize/$target.log" 2>&1 || {
      tail -n 40 "$BUILD-sanitize/$target.log"
      echo "== $target found a fault" >&2
      return 1
    }
    tail -n 1 "$BUILD-sanitize/$target.log"
  done
}

run_suite() {
  cd "$1"
  shift
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" "$@"
}

case "${1:-}" in
  run)
    build
    shift
    exec ./scripts/run-editor.sh "$BUILD/app/tbledit" "$@"
    ;;
  test)
    build
    run_suite "$BUILD"
    ;;
  sanitize-test | asan-test)
    sanitize_tree
    (run_suite "$BUILD-sanitize" -LE slow)
    run_fuzzers "${2:-10}"
    ;;
  fuzz)
    sanitize_tree
    run_fuzzers "${2:-60}"
    ;;
  windows-test)
    TBL_WINDOWS=1 ./scripts/install-deps.sh
    # The Linux tbltool, to compare the Windows one with.
    everyday_tree
    cmake --build "$BUILD" -j "$JOBS" --target tbltool
    shift
    exec ./scripts/windows-test.sh "$BUILD-windows" "$BUILD/cli/tbltool" "$@"
    ;;
  windows-gui)
    TBL_WINDOWS=1 TBL_WINDOWS_GUI=1 ./scripts/install-deps.sh
    shift
    exec ./scripts/windows-gui.sh "$BUILD-windows-gui" "$@"
    ;;
  windows-package)
    TBL_WINDOWS=1 TBL_WINDOWS_GUI=1 ./scripts/install-deps.sh
    ./scripts/windows-gui.sh "$BUILD-windows-gui" --no-smoke
    exec ./scripts/windows-package.sh "$BUILD-windows-gui"
    ;;
  package)
    package
    ;;
  package-test)
    package
    ./packaging/check-package.sh "$BUILD"/tbledit_*.deb
    ;;
  bench)
    build ON
    shift
    exec ./bench/run-bench.sh "$BUILD" "$@"
    ;;
  screenshots)
    build
    ./scripts/screenshots.sh "$BUILD/docs/make_screenshots" docs/images
    ;;
  soak)
    ./dev.sh windows-test --full
    ./dev.sh windows-gui
    ./dev.sh windows-package
    ./dev.sh fuzz 60
    build
    echo "== the full kill campaign"
    tests/kill/kill-campaign.sh "$BUILD/cli/tbltool" 100 50 30 "$BUILD/tests/kill/insert_first" 50 \
      "$BUILD/tests/kill/fill_column"
    echo "== the package with Debian's build flags"
    package_debian_flags
    echo "== the benchmarks"
    ./dev.sh bench
    ;;
  *)
    echo "usage: ./dev.sh run | test | bench | windows-test [--full] | windows-gui |" \
      "windows-package | package | package-test |" \
      "screenshots | sanitize-test [SECONDS] | fuzz [SECONDS] | soak" >&2
    exit 2
    ;;
esac
