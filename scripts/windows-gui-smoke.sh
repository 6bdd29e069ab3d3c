#!/usr/bin/env bash
# The Windows editor tried under wine, in the Chinese locale (ANSI code
# page 936), on a virtual display (Xvfb) with a window manager (openbox):
#   - the launcher opens;
#   - a table opens from the command line, from a folder with a Chinese
#     name, as when a file is dropped on tbledit.exe;
#   - a record is copied, renamed and saved there by keystrokes (xdotool),
#     and tbltool.exe reads the name back from the file;
#   - the comparison window opens on the file before and after;
#   - the window tests named after the folder run on the offscreen platform.
# Pictures of the launcher, the editor and the comparison go to
# BUILD/screenshots/ for a person to look at.
#
#   scripts/windows-gui-smoke.sh BUILD [WINDOW_TEST...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 BUILD [WINDOW_TEST...]" >&2; exit 2; }
build=$(realpath "$1")
shift
bin=$build/bin
for program in tbledit tbltool; do
  [ -f "$bin/$program.exe" ] || { echo "missing $bin/$program.exe" >&2; exit 1; }
done
read -r -a nice <<<"${NICE-nice -n 19}"
run=$build/smoke
shots=$build/screenshots
rm -rf "$run" "$shots"
mkdir -p "$run" "$shots"

source scripts/wine-prefix.sh
export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
export WINEPREFIX=$run/wine
cp -a "$(pristine_prefix zh_CN zh_CN.UTF-8)" "$WINEPREFIX"

source scripts/wine-display.sh
trap 'wineserver -k 2>/dev/null || true; stop_display' EXIT
start_display "$run"
wineserver -p
codepage=$(ansi_code_page)
echo "== wine on display $DISPLAY in locale $LC_ALL (ANSI code page $codepage)"
[ "$codepage" = 936 ] || { echo "wine gives code page $codepage, not 936" >&2; exit 1; }

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

echo "-- tbledit.exe --version and tbltool.exe --version"
wine "$bin/tbledit.exe" --version | tr -d '\r' | grep -qx "tbledit $(sed -n 's/^project(tbledit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ||
  fail "tbledit.exe --version"
wine "$bin/tbltool.exe" --version >/dev/null || fail "tbltool.exe --version"

echo "-- the launcher"
wine "$bin/tbledit.exe" >"$run/launcher.log" 2>&1 &
pid=$!
if id=$(window_named 'TBL工具' 120); then
  sleep 2
  screenshot "$shots/launcher.png" || fail "the launcher draws nothing"
  close_window "$id" $pid || fail "the launcher did not close"
else
  fail "no launcher window"
  kill $pid 2>/dev/null || true
fi

echo "-- a table opened from the command line, in a folder with a Chinese name"
folder=$run/数据表
mkdir -p "$folder"
cp samples/NpcBase.tbl "$folder/NpcBase.tbl"
cp samples/NpcBase.tbl "$run/NpcBase-before.tbl"
table=$(windows_path "$folder/NpcBase.tbl")
rows_before=$(wine "$bin/tbltool.exe" list "$table" | wc -l)
wine "$bin/tbledit.exe" "$table" >"$run/editor.log" 2>&1 &
pid=$!
if id=$(window_named '^NpcBase\.tbl' 120); then
  sleep 2
  screenshot "$shots/editor.png" || fail "the editor draws nothing"
  # A copy of the selected record (Ctrl+D puts the cursor in its name),
  # renamed and saved (Ctrl+S).
  xdotool windowactivate --sync "$id" || true
  xdotool key --clearmodifiers ctrl+d
  sleep 2
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 WINESMOKE
  xdotool key --clearmodifiers ctrl+s
  sleep 3
  screenshot "$shots/editor-saved.png" || fail "the editor draws nothing after saving"
  # The box that says the record is saved.
  xdotool key --clearmodifiers Return
  sleep 1
  close_window "$id" $pid || fail "the editor did not close"
  listed=$(wine "$bin/tbltool.exe" list "$table" | tr -d '\r')
  rows_after=$(printf '%s\n' "$listed" | wc -l)
  if printf '%s\n' "$listed" | grep -q WINESMOKE && [ "$rows_after" -eq $((rows_before + 1)) ]; then
    echo "tbltool.exe reads the saved record back ($rows_before records, now $rows_after)"
  else
    fail "the saved record is not in the file ($rows_before records before, $rows_after after)"
  fi
else
  fail "no editor window for $table"
  kill $pid 2>/dev/null || true
fi

echo "-- the comparison window"
wine "$bin/tbledit.exe" --diff "$(windows_path "$run/NpcBase-before.tbl")" "$table" \
  >"$run/compare.log" 2>&1 &
pid=$!
if id=$(window_named '^比较 NpcBase' 120); then
  sleep 2
  screenshot "$shots/compare.png" || fail "the comparison window draws nothing"
  close_window "$id" $pid || fail "the comparison window did not close"
else
  fail "no comparison window"
  kill $pid 2>/dev/null || true
fi

# The window tests, offscreen; each writes its results to a file (a GUI
# program's output does not reach the terminal under wine), which is kept.
for test in "$@"; do
  [ -f "$bin/$test.exe" ] || continue
  results=$run/$test.txt
  QT_QPA_PLATFORM=offscreen timeout 900 "${nice[@]}" \
    wine "$bin/$test.exe" -platform offscreen -o "$(windows_path "$results"),txt" >/dev/null 2>&1 || true
  totals=$(grep -a '^Totals:' "$results" 2>/dev/null | tr -d '\r')
  if [[ "$totals" == *" 0 failed"* ]]; then
    echo "-- $test: $totals"
  else
    fail "$test: ${totals:-no results} (in $results)"
  fi
done

if [ $failed = 0 ]; then
  echo "== the Windows editor under wine: everything passed (pictures in $shots)"
else
  echo "== the Windows editor under wine: FAILED (logs in $run)" >&2
fi
exit $failed
