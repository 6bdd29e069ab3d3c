#!/usr/bin/env bash
# Kills tbltool with SIGKILL at random moments while it deletes record 0 of
# a table of some tens of megabytes (which replaces the file with a new one
# when it moves 8 MiB or more) and a record near the end (a journalled move
# in place), and while it imports a table and updates every record, many
# times over; after each kill it recovers the table (tbltool recover) and
# checks that the table is byte for byte the old one or the new one, and
# that no journal and no temporary file is left beside it. Given INSERTER
# (the insert_first program built in tests/kill), it kills that too while
# it puts a record in front of record 0, as undoing a delete does; given
# FILLER (fill_column, built there too), it kills that while it rewrites a
# field of every record in one change, as a fill in the grid does.
#
#   tests/kill/kill-campaign.sh TBLTOOL [DELETE_KILLS=100] [IMPORT_KILLS=50] [MEGABYTES=30]
#                               (IMPORT_KILLS kills of the update too)
#                               [INSERTER] [INSERT_KILLS=50] (FILLER's kills too)
#                               [FILLER]
#
# Prints the counts and exits 1 if any table was mixed or anything was left.
set -euo pipefail
tool=$(realpath "$1")
delete_kills=${2:-100}
import_kills=${3:-50}
megabytes=${4:-30}
inserter=${5:+$(realpath "$5")}
insert_kills=${6:-50}
filler=${7:+$(realpath "$7")}
work=$(mktemp -d "${TMPDIR:-/tmp}/tbl-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A table of NpcBase records (7404 bytes): `count` records, record i starting
# with i and filled with `fill` (random when fill is "random").
make_table() {
  python3 - "$1" "$2" "$3" <<'PY'
import os, struct, sys
path, count, fill = sys.argv[1], int(sys.argv[2]), sys.argv[3]
R = 7404
with open(path, 'wb') as f:
    f.write(struct.pack('<i', count))
    for i in range(count):
        body = os.urandom(R - 4) if fill == 'random' else bytes(R - 4)
        f.write(struct.pack('<i', i) + body)
PY
}

now_ms() { date +%s%3N; }

mixed=0
leftovers=0

# Runs "$@" on table T, kills it after a random delay below `window` ms,
# recovers and compares with old.tbl / new.tbl. Sets `killed` to 1 when the
# process was still running when the kill came.
attempt() {
  local window=$1
  shift
  cp old.tbl T/NpcBase.tbl
  "$@" >/dev/null 2>&1 &
  local pid=$!
  local delay=$((RANDOM % window))
  sleep "$(printf '0.%03d' "$delay")"
  killed=0
  if kill -9 "$pid" 2>/dev/null; then killed=1; fi
  wait "$pid" 2>/dev/null || true
  "$tool" recover T/NpcBase.tbl >/dev/null 2>&1 || {
    echo "recover failed after a kill" >&2
    mixed=$((mixed + 1))
  }
  if ! cmp -s T/NpcBase.tbl old.tbl && ! cmp -s T/NpcBase.tbl new.tbl; then
    mixed=$((mixed + 1))
    cp T/NpcBase.tbl "mixed-$mixed.tbl"
  fi
  local left
  left=$(find T -mindepth 1 ! -name NpcBase.tbl | wc -l)
  if [ "$left" -ne 0 ]; then
    leftovers=$((leftovers + left))
    find T -mindepth 1 ! -name NpcBase.tbl -delete
  fi
}

# Kills until `want` of them came while the process was running. The delay
# window is the time of a clean run, so the kills spread over the whole run.
campaign() {
  local name=$1 want=$2
  shift 2
  cp old.tbl T/NpcBase.tbl
  local start end
  start=$(now_ms)
  "$@" >/dev/null
  end=$(now_ms)
  cp T/NpcBase.tbl new.tbl
  local window=$((end - start + 5))
  if [ "$window" -gt 999 ]; then window=999; fi
  local kills=0 finished=0
  while [ "$kills" -lt "$want" ]; do
    attempt "$window" "$@"
    if [ "$killed" -eq 1 ]; then kills=$((kills + 1)); else finished=$((finished + 1)); fi
  done
  echo "$name: $kills kills (clean run ${window} ms; $finished runs finished before the kill)"
}

mkdir T
records=$((megabytes * 1000000 / 7404))
make_table old.tbl "$records" random
campaign "delete 0 of $records records ($megabytes MB)" "$delete_kills" \
  "$tool" delete T/NpcBase.tbl 0
late=$((records * 3 / 4))
campaign "delete $late of $records records" "$delete_kills" \
  "$tool" delete T/NpcBase.tbl "$late"

if [ -n "$inserter" ]; then
  campaign "insert before record 0 of $records records" "$insert_kills" \
    "$inserter" T/NpcBase.tbl 7404
fi

if [ -n "$filler" ]; then
  campaign "fill of a field of every record of $records" "$insert_kills" \
    "$filler" T/NpcBase.tbl 7404 8
fi

make_table source.tbl $((records / 3)) zero
"$tool" export source.tbl --table NpcBase -o source.csv
campaign "import of $((records / 3)) records over $records" "$import_kills" \
  "$tool" import T/NpcBase.tbl --from source.csv

campaign "update of every record of $records" "$import_kills" \
  "$tool" update T/NpcBase.tbl 类型=7 --where '编号>=0'

echo "mixed tables: $mixed"
echo "files left beside the table after recovery: $leftovers"
[ "$mixed" -eq 0 ] && [ "$leftovers" -eq 0 ]
