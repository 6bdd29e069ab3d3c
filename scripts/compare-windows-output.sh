#!/usr/bin/env bash
# Runs the same tbltool commands with the Linux build and with the Windows
# build (under wine) on every sample table, and checks that both give the
# same bytes: stdout, stderr, exit status and every file written. File
# names, folder names and field labels on the command line are Chinese.
#
#   scripts/compare-windows-output.sh LINUX_TBLTOOL WINDOWS_TBLTOOL_EXE WORK_FOLDER
#
# wine runs with the caller's environment (WINEPREFIX, locale). Exits 1 and
# names the commands whose results differ.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 LINUX_TBLTOOL WINDOWS_TBLTOOL_EXE WORK_FOLDER" >&2; exit 2; }
linux_tool=$(realpath "$1")
windows_tool=$(realpath "$2")
work=$3
samples=$(realpath "$(dirname "$0")/../samples")

# The first label of a field of `kind` (text, int32) in table $1's schema.
label_of_kind() {
  "$linux_tool" schema "$1" | awk -v kind="$2" '
    $4 == kind && ((kind == "text" && NF == 5) || (kind != "text" && NF == 6)) { print $NF; exit }'
}

# Runs every command with tool "$@" inside the current folder, writing each
# one's results to results/NNN.{out,err,status} and the command to
# results/commands.
run_all() {
  local n=0
  mkdir -p results 样本 导出
  cp "$samples"/*.tbl 样本/
  run() {
    local id
    id=$(printf '%03d' "$n")
    n=$((n + 1))
    echo "$id: tbltool $*" >>results/commands
    local status attempt
    # tbltool never fails without a word and never exits 127; a failure that
    # printed nothing, or 127, is wine failing to start it on a loaded
    # machine, so it is run again.
    for attempt in 1 2 3; do
      status=0
      "${tool[@]}" "$@" >"results/$id.out" 2>"results/$id.err" </dev/null || status=$?
      if [ "$status" -ne 127 ]; then
        [ "$status" -ne 0 ] && [ ! -s "results/$id.out" ] && [ ! -s "results/$id.err" ] || break
      fi
      sleep 1
    done
    echo "$status" >"results/$id.status"
  }
  run tables
  run tables --json
  run --help
  run list 样本/不存在.tbl
  run list 样本/名字不对.tbl
  run list 样本/不存在.tbl --table NpcBase
  run show 样本/NpcBase.tbl 99999
  run import 样本/NpcBase.tbl --from 导出/不存在.csv
  for file in "$samples"/*.tbl; do
    local table text number f copy changes
    table=$(basename "$file" .tbl)
    # Only the built-in tables; a sample read through a layout file has its own tests.
    "$linux_tool" schema "$table" >/dev/null 2>&1 || continue
    text=$(label_of_kind "$table" text)
    number=$(label_of_kind "$table" int32)
    f=样本/$table.tbl
    copy=样本/中文副本-$table.tbl
    cp "$f" "$copy"
    run schema "$table" --json
    run list "$f"
    run show "$f" 0
    run show "$f" 1 --json
    run export "$f"
    run export "$f" --format json
    run export "$f" --encoding gbk
    run export "$f" -o "导出/$table 表.csv"
    run check "$f"
    run import "$copy" --table "$table" --from "导出/$table 表.csv"
    if [ -n "$text" ]; then
      run set "$copy" --table "$table" 0 "$text=新名字，“引号”,逗号"
      run add "$copy" --table "$table" "$text=增加的记录"
    fi
    if [ -n "$number" ]; then
      run set "$copy" --table "$table" 1 "$number=42"
      run set "$copy" --table "$table" 1 "$number=不是数字"
    fi
    run set "$copy" --table "$table" 0 "没有的字段=1"
    run delete "$copy" --table "$table" 0
    run export "$copy" --table "$table" -o "导出/$table 改后.json"
    run import "$copy" --table "$table" --from "导出/$table 改后.json"
    run list "$copy" --table "$table"
    run diff "$f" "$copy" --table "$table"
    run diff "$f" "$copy" --table "$table" --json
    changes=results/$(printf '%03d' $((n - 1))).out
    cp "$f" "样本/补丁-$table.tbl"
    run patch "样本/补丁-$table.tbl" --table "$table" --from "$changes"
  done
}

rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
(cd "$work/linux" && tool=("$linux_tool") && run_all)
(cd "$work/windows" && tool=(wine "$windows_tool") && run_all)

if LC_ALL=C diff -r --brief "$work/linux" "$work/windows" >"$work/differences"; then
  echo "tbltool gives the same bytes on Linux and Windows: $(wc -l <"$work/linux/results/commands") commands on $(ls "$samples"/*.tbl | wc -l) samples"
  exit 0
fi
echo "tbltool differs between Linux and Windows:" >&2
sed 's|^|  |' "$work/differences" >&2
for f in $(awk '{print $2}' "$work/differences" | grep -o 'results/[0-9]*' | sort -u | head -5); do
  grep "^${f#results/}:" "$work/linux/results/commands" >&2 || true
done
exit 1
