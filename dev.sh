#!/usr/bin/env bash
# The project's two everyday commands, for a fresh Debian 12 machine:
#   ./dev.sh run    installs what is missing, builds, and starts the editor
#   ./dev.sh test   installs what is missing, builds, and runs every test
# and one for the Windows build:
#   ./dev.sh windows-test    cross-builds tbltool and the tests with mingw-w64
#                            and runs them under wine (scripts/windows-test.sh)
# and for releases and the README:
#   ./dev.sh package         builds the Debian package (.deb) with CPack
#   ./dev.sh package-test    builds it and checks its files, that it unpacks
#                            and that both programs start from it
#   ./dev.sh screenshots     redraws the README's pictures under Xvfb
# and for hunting memory and input faults:
#   ./dev.sh fuzz [SECONDS]  runs every libFuzzer target (fuzz/) SECONDS each
#   ./dev.sh asan-test       runs the whole test suite under ASan and UBSan
# and for speed:
#   ./dev.sh bench           builds, then runs the benchmark suite (bench/run-bench.sh)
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

# The package is built apart from the everyday build, with Debian's build
# flags (hardening) and without the tests and benchmarks.
package() {
  TBL_PACKAGE=1 ./scripts/install-deps.sh
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$BUILD-package" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$BUILD-package" -j "$JOBS"
  rm -f "$BUILD-package"/tbledit_*.deb
  (cd "$BUILD-package" && cpack -G DEB >/dev/null)
  ls "$BUILD-package"/tbledit_*.deb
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
  fuzz)
    # Every libFuzzer target for SECONDS (default 60) each, seeded from samples/.
    seconds=${2:-60}
    TBL_FUZZ=1 ./scripts/install-deps.sh
    cmake -S . -B "$BUILD-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTBL_BUILD_FUZZ=ON -DTBL_BUILD_GUI=OFF \
      -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD-fuzz" -j "$JOBS" --target fuzz_table_file fuzz_record_boxes \
      fuzz_text_codec fuzz_number_syntax fuzz_csv_import fuzz_json_import
    for target in fuzz_table_file fuzz_record_boxes fuzz_text_codec fuzz_number_syntax \
                  fuzz_csv_import fuzz_json_import; do
      corpus="$BUILD-fuzz/corpus/$target"
      mkdir -p "$corpus"
      cp samples/*.tbl "$corpus/" 2>/dev/null || true
      echo "== $target ($seconds s)"
      "$BUILD-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 \
        -artifact_prefix="$BUILD-fuzz/" "$corpus" 2>&1 | tail -n 3
    done
    ;;
  asan-test)
    # The whole test suite once under AddressSanitizer and UndefinedBehaviorSanitizer.
    ./scripts/install-deps.sh
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake -S . -B "$BUILD-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      -DTBL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD-asan" -j "$JOBS"
    cd "$BUILD-asan"
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j "$JOBS"
    ;;
  windows-test)
    TBL_WINDOWS=1 ./scripts/install-deps.sh
    # The Linux tbltool, to compare the Windows one with.
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target tbltool
    exec ./scripts/windows-test.sh "$BUILD-windows" "$BUILD/cli/tbltool"
    ;;
  package)
    package
    ;;
  package-test)
    package
    ./packaging/check-package.sh "$BUILD-package"/tbledit_*.deb
    ;;
  bench)
    build
    shift
    exec ./bench/run-bench.sh "$BUILD" "$@"
    ;;
  screenshots)
    build
    ./scripts/screenshots.sh "$BUILD/docs/make_screenshots" docs/images
    ;;
  *)
    echo "usage: ./dev.sh run | test | bench | windows-test | package | package-test |" \
      "screenshots | fuzz [SECONDS] | asan-test" >&2
    exit 2
    ;;
esac
