#!/usr/bin/env bash
# Runs a built tbltool over the samples and a set of failing inputs and
# stores every command's standard output, standard error and exit status in
# OUTDIR, one file per case and stream (NAME.out, NAME.err, NAME.rc). Run it
# before and after a change that must not alter what the tool prints, and
# compare the two folders with `diff -r`.
#
#   scripts/cli-outputs.sh build/cli/tbltool /tmp/cli-before
#
# Each case runs in a fresh copy of the samples, from inside that copy, so
# that the paths the tool prints are the same on every run.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 TBLTOOL OUTDIR" >&2
  exit 2
fi
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT

# run NAME [SETUP --] ARGS...: a fresh copy of the samples in w/, SETUP
# (a shell snippet, run there) when given, then tbltool ARGS in w/.
run() {
  local name=$1
  shift
  local setup=""
  if [ "${2-}" = "--" ]; then
    setup=$1
    shift 2
  fi
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch/w"
  mkdir "$scratch/w"
  cp "$here"/samples/*.tbl "$here"/samples/*.json "$scratch/w/"
  (
    cd "$scratch/w" || exit 1
    if [ -n "$setup" ]; then eval "$setup"; fi
    "$tool" "$@" >"$out/$name.out" 2>"$out/$name.err" </dev/null
    echo $? >"$out/$name.rc"
    # A temporary file's name is random.
    sed -i -E 's/\.tbltmp-[0-9a-f]+/.tbltmp-RANDOM/g' "$out/$name.out" "$out/$name.err"
    # What a command that writes left behind.
    ls -la --time-style=+ . | awk '{print $1, $5, $7}' >"$out/$name.files"
    for f in *.tbl; do cksum "$f"; done >>"$out/$name.files"
  )
}

# Reads and listings of every sample.
for f in "$here"/samples/*.tbl; do
  base=$(basename "$f" .tbl)
  [ "$base" = Example ] && continue
  run "list-$base" list "$base.tbl"
  run "show-$base" show "$base.tbl" 0
  run "check-$base" check "$base.tbl"
  run "export-csv-$base" export "$base.tbl"
  run "export-json-$base" export "$base.tbl" --format json
  run "roundtrip-csv-$base" "\"$tool\" export $base.tbl -o in.csv" -- import "$base.tbl" --from in.csv
  run "roundtrip-json-$base" "\"$tool\" export $base.tbl --format json -o in.json" -- \
    import "$base.tbl" --from in.json
done
run list-example --layout Example.layout.json list Example.tbl
run export-example --layout Example.layout.json export Example.tbl --format json
run check-example --layout Example.layout.json check Example.tbl
run tables tables
run schema schema NpcBase
run schema-unknown schema Nope
run check-dir check .
run check-dir-json check . --json
run rules-guess rules . --guess
run help --help
run version --version

# Bad paths and files that are no tables.
run missing-file list Nope.tbl
run missing-known show HairStyle.tbl.missing 0
run folder-as-table 'mkdir d.tbl' -- list d.tbl
run wrong-length 'printf "\001\000\000\000abc" > HonorBase.tbl' -- list HonorBase.tbl
run wrong-count 'head -c 100 NpcBase.tbl > x && mv x NpcBase.tbl' -- list NpcBase.tbl
run empty-file ': > HonorBase.tbl' -- list HonorBase.tbl
run empty-file-check ': > HonorBase.tbl' -- check HonorBase.tbl
run wrong-length-set 'printf "\001\000\000\000abc" > HairColour.tbl' -- set HairColour.tbl 0 名称=x
run unknown-table list Other.tbl
run unknown-table-option list HonorBase.tbl --table Nope
run index-past-end show HonorBase.tbl 999
run index-negative delete HonorBase.tbl -1
run read-only-set 'chmod a-w HairColour.tbl' -- set HairColour.tbl 0 名称=x
run read-only-folder 'mkdir ro && cp HairColour.tbl ro/ && chmod a-w ro' -- set ro/HairColour.tbl 0 名称=x
run read-only-import "\"$tool\" export HonorBase.tbl -o in.csv; chmod a-w HonorBase.tbl" -- \
  import HonorBase.tbl --from in.csv
run read-only-import-force "\"$tool\" export HonorBase.tbl -o in.csv; chmod a-w HonorBase.tbl" -- \
  import HonorBase.tbl --from in.csv --force
run left-journal "\"$tool\" set HairColour.tbl 0 名称=x; cp HairColour.tbl j; printf 'junk' > HairColour.tbl-journal" -- \
  list HonorBase.tbl
run check-junk-journal "printf 'junk' > HairColour.tbl-journal" -- check HairColour.tbl
run check-junk-journal-json "printf 'junk' > HairColour.tbl-journal" -- check HairColour.tbl --json
run check-dir-junk-journal "printf 'junk' > HairColour.tbl-journal" -- check .
run recover-nothing recover HonorBase.tbl

# Edits that work and edits that do not.
run add add HairColour.tbl 名称=新
run set set HairColour.tbl 0 名称=新
run delete delete HonorBase.tbl 0
run set-too-long set HairColour.tbl 0 名称=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
run set-not-gbk set HairColour.tbl 0 名称=😀
run set-unknown-field set HairColour.tbl 0 颜料=1
run set-no-equals set HairColour.tbl 0 名称
run set-bad-number set HairColour.tbl 0 颜色=abc
run set-out-of-range set HairColour.tbl 0 颜色=99999999999
run set-bad-utf8 set HairColour.tbl 0 $'名称=a\xffb'
run add-not-gbk add HairColour.tbl 名称=😀
run add-too-long add HairColour.tbl 名称=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
run add-example-too-long --layout Example.layout.json add Example.tbl 名称=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx

# Faulty layout files.
run layout-not-json 'echo "{" > bad.json' -- --layout bad.json list Example.tbl
run layout-missing --layout nope.json list Example.tbl
run layout-no-fields 'echo "{\"table\":\"X\",\"recordSize\":8}" > bad.json' -- --layout bad.json list Example.tbl
run layout-overlap 'echo "{\"table\":\"X\",\"recordSize\":8,\"fields\":[{\"label\":\"a\",\"offset\":0,\"width\":4,\"kind\":\"int32\"},{\"label\":\"b\",\"offset\":2,\"width\":4,\"kind\":\"int32\"}]}" > bad.json' -- \
  --layout bad.json list Example.tbl
run layout-past-end 'echo "{\"table\":\"X\",\"recordSize\":4,\"fields\":[{\"label\":\"a\",\"offset\":2,\"width\":4,\"kind\":\"int32\"}]}" > bad.json' -- \
  --layout bad.json list Example.tbl
run layout-bad-kind 'echo "{\"table\":\"X\",\"recordSize\":4,\"fields\":[{\"label\":\"a\",\"offset\":0,\"width\":4,\"kind\":\"int33\"}]}" > bad.json' -- \
  --layout bad.json list Example.tbl
run layout-bad-width 'echo "{\"table\":\"X\",\"recordSize\":4,\"fields\":[{\"label\":\"a\",\"offset\":0,\"width\":3,\"kind\":\"int32\"}]}" > bad.json' -- \
  --layout bad.json list Example.tbl
run layout-wrong-size --layout Example.layout.json list HonorBase.tbl
run layout-bad-fixed 'echo "{\"table\":\"X\",\"recordSize\":4,\"fields\":[{\"label\":\"a\",\"offset\":0,\"width\":2,\"kind\":\"int16\"}],\"fixed\":[{\"offset\":2,\"width\":1,\"kind\":\"uint8\",\"value\":300}]}" > bad.json' -- \
  --layout bad.json list Example.tbl
run layout-dup-label 'echo "{\"table\":\"X\",\"recordSize\":8,\"fields\":[{\"label\":\"a\",\"offset\":0,\"width\":4,\"kind\":\"int32\"},{\"label\":\"a\",\"offset\":4,\"width\":4,\"kind\":\"int32\"}]}" > bad.json' -- \
  --layout bad.json list Example.tbl

# One layout fault each: NAME and the layout file's text (no single quotes).
while read -r name layout; do
  run "layout-$name" "printf '%s\n' '$layout' > bad.json" -- --layout bad.json list Example.tbl
done <<'LAYOUTS'
not-object [1]
unknown-key {"recordSize":4,"fields":[],"colour":1}
field-not-object {"recordSize":4,"fields":[7]}
field-missing-kind {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4}]}
negative-offset {"recordSize":4,"fields":[{"label":"a","offset":-1,"width":4,"kind":"int32"}]}
record-too-large {"recordSize":99999999,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}]}
zero-record {"recordSize":0,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}]}
label-not-string {"recordSize":4,"fields":[{"label":1,"offset":0,"width":4,"kind":"int32"}]}
kind-not-string {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":4}]}
zero-width {"recordSize":4,"fields":[{"label":"a","offset":0,"width":0,"kind":"text"}]}
bad-box {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"text","box":"list"}]}
memo-not-text {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32","box":"memo"}]}
empty-control {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32","control":""}]}
same-control {"recordSize":8,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32","control":"E"},{"label":"b","offset":4,"width":4,"kind":"int32","control":"E"}]}
bytes-default {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"bytes","parseDefault":1}]}
default-range {"recordSize":4,"fields":[{"label":"a","offset":0,"width":1,"kind":"int8","parseDefault":200}]}
default-float-range {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"float32","parseDefault":1e300}]}
default-not-real {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"float32","parseDefault":"x"}]}
default-not-integer {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32","parseDefault":1.5}]}
fixed-not-hex {"recordSize":4,"fields":[{"label":"a","offset":0,"width":2,"kind":"int16"}],"fixed":[{"offset":2,"width":2,"kind":"bytes","value":"zz"}]}
fixed-not-array {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"fixed":{}}
no-fields {"recordSize":4,"fields":[]}
empty-table {"table":"","recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}]}
help-not-lines {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"help":"x"}
help-line-not-string {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"help":[1]}
window-not-bool {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"window":{"centred":1}}
window-off-screen {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"window":{"left":999999}}
window-half-size {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"window":{"width":300}}
window-left-not-integer {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"window":{"left":"x"}}
columns-not-two {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"columns":[]}
column-no-field {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"columns":[{"caption":"a","offset":0,"kind":"int32"},{"caption":"b","offset":2,"kind":"text"}]}
column-missing-caption {"recordSize":4,"fields":[{"label":"a","offset":0,"width":4,"kind":"int32"}],"columns":[{"offset":0,"kind":"int32"},{"caption":"b","offset":0,"kind":"int32"}]}
too-deep [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[
not-json-late {"recordSize":4, "fields":x}
LAYOUTS
run layout-empty-file ': > bad.json' -- --layout bad.json list Example.tbl
run layout-folder 'mkdir bad.json' -- --layout bad.json list Example.tbl
run layout-too-large 'head -c 1100000 /dev/zero | tr "\0" " " > bad.json' -- --layout bad.json list Example.tbl

# One rules fault each: NAME and the rules file's text (no single quotes).
while read -r name rules; do
  run "rules-$name" "printf '%s\n' '$rules' > r.json" -- check . --rules r.json
done <<'RULES'
not-json {"tables": 
not-object []
unknown-key {"tablets": {}}
tables-not-object {"tables": 1}
unknown-table {"tables": {"Nope": {}}}
table-not-object {"tables": {"HairColour": 1}}
unique-not-bool {"tables": {"HairColour": {"unique": 1}}}
table-unknown-key {"tables": {"HairColour": {"uniq": true}}}
unknown-field {"tables": {"HairColour": {"fields": {"颜料": {}}}}}
ref-not-text {"tables": {"HairColour": {"fields": {"颜色": {"ref": 1}}}}}
ref-unknown-table {"tables": {"HairColour": {"fields": {"颜色": {"ref": "Nope"}}}}}
ref-unknown-field {"tables": {"HairColour": {"fields": {"颜色": {"ref": "NpcBase.颜料"}}}}}
separator-not-text {"tables": {"HairColour": {"fields": {"颜色": {"ref": "NpcBase", "separator": ","}}}}}
separator-alone {"tables": {"HairColour": {"fields": {"名称": {"separator": ","}}}}}
enum-on-text {"tables": {"HairColour": {"fields": {"名称": {"enum": {"1": "a"}}}}}}
min-on-text {"tables": {"HairColour": {"fields": {"名称": {"min": 1}}}}}
min-not-number {"tables": {"HairColour": {"fields": {"颜色": {"min": "1"}}}}}
enum-bad-value {"tables": {"HairColour": {"fields": {"颜色": {"enum": {"x": "a"}}}}}}
flag-past-width {"tables": {"HairColour": {"fields": {"颜色": {"flags": {"32": "a"}}}}}}
enum-twice {"tables": {"HairColour": {"fields": {"颜色": {"enum": {"1": "a", "01": "b"}}}}}}
enum-name-not-text {"tables": {"HairColour": {"fields": {"颜色": {"enum": {"1": 2}}}}}}
required-not-bool {"tables": {"HairColour": {"fields": {"颜色": {"required": "yes"}}}}}
loop {"tables": {"HairColour": {"fields": {"颜色": {"ref": "HairColour.费用"}, "费用": {"ref": "HairColour.颜色"}}}}}
pointer-escaped {"tables": {"HairColour": {"fields": {"a/b~c": {}}}}}
RULES

# Imports from CSV and JSON that fail.
run import-missing import HairColour.tbl --from nope.csv
run import-no-format 'echo x > in.txt' -- import HairColour.tbl --from in.txt
run import-bad-format 'echo x > in.csv' -- import HairColour.tbl --from in.csv --format xml
run import-bad-encoding 'echo x > in.csv' -- import HairColour.tbl --from in.csv --encoding latin1
run import-json-gbk 'echo "{}" > in.json' -- import HairColour.tbl --from in.json --encoding gbk
run import-empty-csv ': > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-unknown-column 'printf "编号,名称,颜料\n1,a,2\n" > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-bad-rows 'printf "编号,名称,颜色\n1,a,x\nabc,b,2\n3,\"unterminated\n4,c,1,9\n" > in.csv' -- \
  import HairColour.tbl --from in.csv
run import-csv-too-long 'printf "编号,名称\n1,%s\n" xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx > in.csv' -- \
  import HairColour.tbl --from in.csv
run import-csv-many-problems 'printf "编号,名称\n" > in.csv; for i in $(seq 150); do echo "zz$i,a" >> in.csv; done' -- \
  import HairColour.tbl --from in.csv
run import-csv-gbk 'printf "\xb1\xe0\xba\xc5,\xc3\xfb\xb3\xc6\n1,\xba\xec\n" > in.csv' -- \
  import HairColour.tbl --from in.csv --encoding gbk
run import-csv-bad-gbk 'printf "\xb1\xe0\xba\xc5,\xc3\xfb\xb3\xc6\n1,\xff\xff\n" > in.csv' -- \
  import HairColour.tbl --from in.csv --encoding gbk
run import-csv-bad-utf8 'printf "编号,名称\n1,\xff\n" > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-utf16 'printf "\xff\xfe1\x00" > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-new 'printf "编号,名称\n1,a\n" > in.csv' -- import New.tbl --from in.csv --table HairColour
run import-json-syntax 'echo "{\"records\": [" > in.json' -- import HairColour.tbl --from in.json
run import-json-shape 'echo "[1,2]" > in.json' -- import HairColour.tbl --from in.json
run import-json-not-text 'echo "{\"records\": [{\"名称\": [1]}]}" > in.json' -- import HairColour.tbl --from in.json
run import-json-bad-values 'echo "{\"records\": [{\"编号\": \"x\", \"名称\": \"a\"}, {\"颜料\": 1}]}" > in.json' -- \
  import HairColour.tbl --from in.json
run import-json-wrong-table 'echo "{\"table\": \"NpcBase\", \"records\": []}" > in.json' -- import HairColour.tbl --from in.json
run import-json-twice 'echo "{\"records\": [{\"名称\": \"a\"}], \"records\": [{\"名称\": \"b\"}]}" > in.json' -- \
  import HairColour.tbl --from in.json
run import-json-number-range 'echo "{\"records\": [{\"名称\": 1e999}]}" > in.json' -- import HairColour.tbl --from in.json
run import-json-record-problems 'echo "{\"records\": [1, {\"名称\": \"a\", \"名称\": \"b\"}, {\"编号\": \"1\", \"Edit1\": \"2\"}]}" > in.json' -- \
  import HairColour.tbl --from in.json
run import-json-table-not-text 'echo "{\"table\": 1, \"records\": []}" > in.json' -- import HairColour.tbl --from in.json
run import-csv-quotes 'printf "编号,名称\n1,\"a\"b\n2,a\"b\n" > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-same-column 'printf "编号,Edit1,\xff\n1,2,3\n" > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-utf32 'printf "\xff\xfe\x00\x001\x00\x00\x00" > in.csv' -- import HairColour.tbl --from in.csv
run import-csv-long-cell 'printf "编号,名称\n%s,a\n" 1234567890123456789012345678901234567890123456789012345678901234567890 > in.csv' -- \
  import HairColour.tbl --from in.csv
run import-bytes-not-hex 'printf "编号,标志\n1,zz\n" > in.csv' -- --layout Example.layout.json import Example.tbl --from in.csv
run import-json-dup-key 'echo "{\"records\": [{\"名称\": \"a\", \"名称\": \"b\"}]}" > in.json' -- import HairColour.tbl --from in.json
run import-json-table-after 'echo "{\"records\": [{\"名称\": \"a\"}], \"table\": \"NpcBase\"}" > in.json' -- \
  import HairColour.tbl --from in.json
run import-json-ok 'echo "{\"records\": [{\"名称\": \"a\", \"编号\": 7}]}" > in.json' -- import HairColour.tbl --from in.json
run import-folder 'mkdir in.csv' -- import HairColour.tbl --from in.csv
run import-over-folder 'printf "编号,名称\n1,a\n" > in.csv; mkdir d.tbl' -- import d.tbl --from in.csv --table HairColour

# Bulk changes and their --where.
run update-ok update NpcBase.tbl 等级+=1 --where '等级<10'
run update-dry update NpcBase.tbl 等级=5 --dry-run
run update-bad-where update NpcBase.tbl 等级=5 --where '等级<<'
run update-where-unknown update NpcBase.tbl 等级=5 --where '颜料=1'
run update-where-paren update NpcBase.tbl 等级=5 --where '(等级=1'
run update-bad-value update NpcBase.tbl 等级=abc
run update-out-of-range update NpcBase.tbl 等级=99999999999
run update-bad-assign update NpcBase.tbl 等级
run replace-ok replace NpcBase.tbl --field 名称 --from a --to b
run replace-bad-regex replace NpcBase.tbl --field 名称 --from '(' --to b --regex
run replace-not-text replace NpcBase.tbl --field 等级 --from 1 --to 2

# Patches, diffs and merges.
run diff-self diff HonorBase.tbl HonorBase.tbl
run diff-changed "cp HairColour.tbl old.tbl; \"$tool\" set HairColour.tbl 0 名称=新" -- diff old.tbl HairColour.tbl
run diff-json "cp HairColour.tbl old.tbl; \"$tool\" set HairColour.tbl 0 名称=新" -- diff old.tbl HairColour.tbl --json
run diff-other-tables diff HonorBase.tbl NpcBase.tbl
run patch-not-json 'echo "{" > p.json' -- patch HonorBase.tbl --from p.json
run patch-bad-shape 'echo "[]" > p.json' -- patch HonorBase.tbl --from p.json
run patch-bad-field 'echo "{\"table\":\"HonorBase\",\"changed\":[{\"key\":1,\"old\":{\"颜料\":1},\"new\":{\"颜料\":2}}]}" > p.json' -- \
  patch HonorBase.tbl --from p.json
run patch-roundtrip "cp HairColour.tbl old.tbl; \"$tool\" set HairColour.tbl 0 名称=新; \"$tool\" diff old.tbl HairColour.tbl --json > p.json; cp old.tbl HairColour.tbl" -- \
  patch HonorBase.tbl --from p.json
run merge-same 'cp HonorBase.tbl a.tbl; cp HonorBase.tbl b.tbl' -- merge HonorBase.tbl a.tbl b.tbl --table HonorBase
run merge-conflict "cp HonorBase.tbl a.tbl; cp HonorBase.tbl b.tbl; \"$tool\" set a.tbl 0 等级=91 --table HonorBase; \"$tool\" set b.tbl 0 等级=92 --table HonorBase" -- \
  merge HonorBase.tbl a.tbl b.tbl --table HonorBase
run merge-conflict-json "cp HonorBase.tbl a.tbl; cp HonorBase.tbl b.tbl; \"$tool\" set a.tbl 0 等级=91 --table HonorBase; \"$tool\" set b.tbl 0 等级=92 --table HonorBase" -- \
  merge HonorBase.tbl a.tbl b.tbl --table HonorBase --json
run merge-missing merge HonorBase.tbl nope.tbl HonorBase.tbl
run diff-missing diff HonorBase.tbl nope.tbl
run diff-folder 'mkdir d.tbl' -- diff HonorBase.tbl d.tbl --table HonorBase
run diff-wrong-length 'printf "\001\000\000\000abc" > x.tbl' -- diff HonorBase.tbl x.tbl --table HonorBase
run diff-unknown-table 'cp HonorBase.tbl a.tbl' -- diff a.tbl HonorBase.tbl --table Nope
run diff-no-table 'cp HonorBase.tbl a.tbl; cp HonorBase.tbl b.tbl' -- diff a.tbl b.tbl
run diff-layout-wrong-length --layout Example.layout.json diff Example.tbl HonorBase.tbl
run patch-missing patch HonorBase.tbl --from nope.json
run patch-conflict "cp HairColour.tbl old.tbl; \"$tool\" set HairColour.tbl 0 名称=新; \"$tool\" diff old.tbl HairColour.tbl --json > p.json; cp old.tbl HairColour.tbl; \"$tool\" set HairColour.tbl 0 名称=别" -- \
  patch HairColour.tbl --from p.json
run patch-conflict-force "cp HairColour.tbl old.tbl; \"$tool\" set HairColour.tbl 0 名称=新; \"$tool\" diff old.tbl HairColour.tbl --json > p.json; cp old.tbl HairColour.tbl; \"$tool\" delete HairColour.tbl 0" -- \
  patch HairColour.tbl --from p.json --force
run patch-bytes-outside 'echo "{\"added\":[{\"record\":{\"@40\":\"00 00 00 00 00\"}}]}" > p.json' -- patch HairColour.tbl --from p.json
run patch-new-too-long 'echo "{\"changed\":[{\"id\":1,\"oldIndex\":0,\"fields\":{\"名称\":{\"old\":\"乌黑\",\"new\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}}}]}" > p.json' -- \
  patch HairColour.tbl --from p.json
run patch-added-too-long 'echo "{\"added\":[{\"record\":{\"名称\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}}]}" > p.json' -- patch HairColour.tbl --from p.json
run merge-other-tables merge HonorBase.tbl NpcBase.tbl HonorBase.tbl
run merge-wrong-length 'printf "\001\000\000\000abc" > x.tbl' -- merge HonorBase.tbl x.tbl HonorBase.tbl --table HonorBase
run merge-resolve-bad-value "cp HairColour.tbl a.tbl; cp HairColour.tbl b.tbl; \"$tool\" set a.tbl 0 名称=甲 --table HairColour; \"$tool\" set b.tbl 0 名称=乙 --table HairColour; \"$tool\" merge HairColour.tbl a.tbl b.tbl --table HairColour --json > c.json; sed -i 's/\"take\": null/\"take\": \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"/' c.json" -- \
  merge HairColour.tbl a.tbl b.tbl --table HairColour --resolve c.json
run merge-resolve-bad-number "cp HairColour.tbl a.tbl; cp HairColour.tbl b.tbl; \"$tool\" set a.tbl 0 颜色=1 --table HairColour; \"$tool\" set b.tbl 0 颜色=2 --table HairColour; \"$tool\" merge HairColour.tbl a.tbl b.tbl --table HairColour --json > c.json; sed -i 's/\"take\": null/\"take\": \"3x\"/' c.json" -- \
  merge HairColour.tbl a.tbl b.tbl --table HairColour --resolve c.json
run merge-resolve-ok "cp HairColour.tbl a.tbl; cp HairColour.tbl b.tbl; \"$tool\" set a.tbl 0 颜色=1 --table HairColour; \"$tool\" set b.tbl 0 颜色=2 --table HairColour; \"$tool\" merge HairColour.tbl a.tbl b.tbl --table HairColour --json > c.json; sed -i 's/\"take\": null/\"take\": \"3\"/' c.json" -- \
  merge HairColour.tbl a.tbl b.tbl --table HairColour --resolve c.json
run check-rules-values 'echo "{\"tables\":{\"NpcBase\":{\"fields\":{\"等级\":{\"min\":100,\"max\":150.5},\"类型\":{\"enum\":{\"7\":\"精英\",\"9\":\"首领\"}},\"颜色\":{\"flags\":{\"1\":\"红\"}},\"AI\":{\"required\":true}}}}}" > tbledit.rules.json' -- check .
run check-rules-values-json 'echo "{\"tables\":{\"NpcBase\":{\"fields\":{\"等级\":{\"min\":100},\"类型\":{\"enum\":{\"7\":\"精英\"}}}}}}" > tbledit.rules.json' -- check . --json
run show-bad-index show HonorBase.tbl abc
run show-huge-index show HonorBase.tbl 99999999999999999999999
run delete-bad-index delete HonorBase.tbl 1x
run export-bad-encoding export HonorBase.tbl --encoding latin1
run export-unknown-extension export HonorBase.tbl -o out.xyz
run export-json-extension export HonorBase.tbl -o out.JSON
run import-format-by-case 'printf "等级,所需经验\n1,2\n" > in.CSV' -- import HonorBase.tbl --from in.CSV

# Exports that fail, the folder check and its rules.
run export-over-itself export HonorBase.tbl -o HonorBase.tbl
run export-bad-format export HonorBase.tbl --format xml
run export-into-missing-folder export HonorBase.tbl -o nope/out.csv
run rules-bad 'echo "{" > tbledit.rules.json' -- check .
run rules-unknown-table 'echo "{\"tables\":{\"Nope\":{}}}" > tbledit.rules.json' -- check .
run rules-bad-ref 'echo "{\"tables\":{\"NpcBase\":{\"fields\":{\"技能\":{\"ref\":\"Nope\"}}}}}" > tbledit.rules.json' -- check .
run check-broken-record 'head -c 7000 NpcBase.tbl > x && mv x NpcBase.tbl' -- check NpcBase.tbl --json
run check-short-file 'printf "ab" > NpcBase.tbl' -- check NpcBase.tbl
run check-count 'printf "\011\000\000\000" > HairColour.tbl' -- check HairColour.tbl
run check-texts "printf '\002\000\000\000' > HairColour.tbl; for i in 1 2; do printf '\001\000\000\000'; head -c 32 /dev/zero | tr '\\0' '\\377'; head -c 8 /dev/zero; done >> HairColour.tbl" -- \
  check HairColour.tbl
run textconv textconv HonorBase.tbl
run usage-unknown frobnicate
run usage-none
