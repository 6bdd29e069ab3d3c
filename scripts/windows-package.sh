#!/usr/bin/env bash
# The zip for Windows users, from the Windows editor's build folder:
#   BUILD/tbledit-<version>-windows-x64.zip
# holding, in a folder of the same name, tbledit.exe and tbltool.exe
# (stripped), the samples, Qt's Chinese translations of its own dialogs,
# the licence and Qt's, and a short read-me in Chinese (读我.txt). Then the
# zip is checked: unpacked, its programs start under wine in the Chinese
# locale, tbltool reads a sample, and a table given to tbledit.exe as its
# only argument (what dropping it on the program does) opens in an editor,
# whose picture is kept in BUILD/screenshots/package-drop.png.
#
#   scripts/windows-package.sh BUILD
#
# ./dev.sh windows-package builds BUILD (scripts/windows-gui.sh) first.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build=$(realpath "$1")
bin=$build/bin
version=$(sed -n 's/^project(tbledit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tbledit-$version-windows-x64
qt=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -f "$qt/.tbledit-complete" ] || { echo "no finished Qt at '$qt' (run ./dev.sh windows-gui)" >&2; exit 1; }
qt_package=$(head -n 1 "$qt/.tbledit-complete")
translations=/usr/share/qt6/translations

stage=$build/package/$name
rm -rf "$build/package" "$build/$name.zip"
mkdir -p "$stage/samples" "$stage/translations" "$stage/licenses/qt"
for program in tbledit tbltool; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$bin/$program.exe"
done
cp samples/*.tbl samples/*.layout.json samples/tbledit.rules.json "$stage/samples/"
# qt_zh_CN names the others; Qt loads it only when they are all there.
cp "$translations"/qt_zh_CN.qm "$translations"/qtbase_zh_CN.qm \
  "$translations"/qtmultimedia_zh_CN.qm "$stage/translations/"
cp -r "$qt/licenses/." "$stage/licenses/qt/"
# Text files as Windows' own editors read them: CRLF line ends; the read-me
# in UTF-8 with a byte order mark, by which Notepad knows it in any locale
# (GBK would read right only where the ANSI code page is 936).
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/" -e "s/@QT_VERSION@/${qt_package%%+*}/" \
    -e "s/@QT_PACKAGE@/$qt_package/" -e 's/$/\r/' packaging/windows/README.zh_CN.txt
} >"$stage/读我.txt"

# Names in UTF-8, marked so (Explorer reads unmarked names in the OEM code
# page); one fixed time for every entry, so the same files give the same zip.
python3 - "$build/package" "$name" "$build/$name.zip" <<'PY'
import os, sys, zipfile
root, name, out = sys.argv[1:]
with zipfile.ZipFile(out + ".partial", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk(os.path.join(root, name)):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(folder, f)
            info = zipfile.ZipInfo(os.path.relpath(path, root), date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as data:
                z.writestr(info, data.read(), compresslevel=9)
    z.testzip()
os.replace(out + ".partial", out)
PY
echo "== $build/$name.zip ($(du -k "$build/$name.zip" | cut -f1) KiB)"

# The check: the zip unpacked as a user would, its programs under wine.
check=$build/package-check
rm -rf "$check"
mkdir -p "$check/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$build/$name.zip" "$check/unpacked"
unpacked=$check/unpacked/$name
for file in tbledit.exe tbltool.exe 读我.txt LICENSE.txt samples/NpcBase.tbl translations/qt_zh_CN.qm; do
  [ -f "$unpacked/$file" ] || { echo "the zip lacks $file" >&2; exit 1; }
done

source scripts/wine-prefix.sh
export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
export WINEPREFIX=$check/wine
cp -a "$(pristine_prefix zh_CN zh_CN.UTF-8)" "$WINEPREFIX"
source scripts/wine-display.sh
trap 'wineserver -k 2>/dev/null || true; stop_display' EXIT
start_display "$check"
wineserver -p
failed=0
wine "$unpacked/tbledit.exe" --version | tr -d '\r' | grep -qx "tbledit $version" ||
  { echo "FAILED: tbledit.exe --version"; failed=1; }
table=$(windows_path "$unpacked/samples/NpcBase.tbl")
if wine "$unpacked/tbltool.exe" list "$table" | tr -d '\r' | cmp -s - <(wine "$bin/tbltool.exe" list "$table" | tr -d '\r'); then
  echo "-- tbltool.exe from the zip lists a sample"
else
  echo "FAILED: tbltool.exe from the zip"
  failed=1
fi
# A table dropped on the program: its path is the only argument.
wine "$unpacked/tbledit.exe" "$table" >"$check/drop.log" 2>&1 &
pid=$!
mkdir -p "$build/screenshots"
if id=$(window_named '^NpcBase\.tbl' 120); then
  sleep 2
  screenshot "$build/screenshots/package-drop.png" || { echo "FAILED: the editor draws nothing"; failed=1; }
  close_window "$id" $pid || { echo "FAILED: the editor did not close"; failed=1; }
else
  echo "FAILED: no editor for a table dropped on tbledit.exe"
  kill $pid 2>/dev/null || true
  failed=1
fi
wineserver -k 2>/dev/null || true  # before its prefix goes
stop_display
if [ $failed = 0 ]; then
  rm -rf "$check"
  echo "== windows-package: $build/$name.zip unpacks and both programs start under wine"
else
  echo "== windows-package: FAILED (logs in $check)" >&2
fi
exit $failed
