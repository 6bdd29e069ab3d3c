#!/usr/bin/env bash
# Checks a built tbledit .deb: its control fields and file list, then unpacks
# it into a scratch root (dpkg -x) and checks that both programs start from
# there (no display needed for --version), that the desktop entry, the table
# file type and the manual pages are valid, that bash completion offers the
# commands and tables, and that lintian finds no errors.
#   packaging/check-package.sh build-package/tbledit_<version>_<arch>.deb
set -euo pipefail
deb=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../samples
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

# The version: the project's, in the package's name, control file and both programs.
version=$(sed -n 's/^project(tbledit VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tbledit ] || fail "Package is '$(field Package)'"
case $(field Version) in
  "$version"-*) pass "Version $(field Version)" ;;
  *) fail "Version '$(field Version)' is not the project's $version" ;;
esac
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib (shlibdeps): $(field Depends)"
done
[ -n "$(field Maintainer)" ] && [ -n "$(field Section)" ] || fail "Maintainer or Section missing"
pass "Depends: $(field Depends)"

# The file list: exactly these files, nothing more, nothing missing.
{
  cat <<'LIST'
./usr/bin/tbledit
./usr/bin/tbltool
./usr/share/applications/tbledit.desktop
./usr/share/bash-completion/completions/tbltool
./usr/share/doc/tbledit/changelog.Debian.gz
./usr/share/doc/tbledit/copyright
./usr/share/icons/hicolor/scalable/apps/tbledit.svg
./usr/share/man/man1/tbledit.1.gz
./usr/share/man/man1/tbltool.1.gz
./usr/share/man/zh_CN/man1/tbledit.1.gz
./usr/share/man/zh_CN/man1/tbltool.1.gz
./usr/share/mime/packages/tbledit.xml
LIST
  for size in 16 24 32 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/tbledit.png"
  done
  for sample in "$samples"/*.tbl "$samples"/*.layout.json "$samples"/tbledit.rules.json; do
    echo "./usr/share/tbledit/samples/$(basename "$sample")"
  done
} | sort > "$scratch/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort > "$scratch/actual"
if diff -u "$scratch/expected" "$scratch/actual" > "$scratch/list.diff"; then
  pass "file list ($(wc -l < "$scratch/actual") files)"
else
  fail "file list differs (- expected, + in the package):"; sed -n '3,$p' "$scratch/list.diff" >&2
fi
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }' | grep . >&2 &&
  fail "directories without mode 755"

# Unpacked into a scratch root, both programs start, with no display at all.
root=$scratch/root
dpkg -x "$deb" "$root"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
for program in tbledit tbltool; do
  out=$(run "$root/usr/bin/$program" --version 2>&1) && [ "$out" = "$program $version" ] &&
    pass "$program --version: $out" || fail "$program --version: '$out'"
done
run "$root/usr/bin/tbledit" --help | grep -q -- "--read-only" || fail "tbledit --help"
out=$(run "$root/usr/bin/tbltool" list "$root/usr/share/tbledit/samples/NpcBase.tbl") &&
  [ -n "$out" ] && pass "tbltool list on the installed NpcBase sample" ||
  fail "tbltool list on the installed sample"

# Desktop entry and table file type.
desktop-file-validate "$root/usr/share/applications/tbledit.desktop" &&
  pass "desktop-file-validate" || fail "desktop-file-validate"
grep -qx 'MimeType=application/x-tbledit-table;' "$root/usr/share/applications/tbledit.desktop" ||
  fail "desktop entry does not name the table type"
xmllint --noout "$root/usr/share/mime/packages/tbledit.xml" && pass "xmllint" || fail "xmllint"
mkdir -p "$scratch/mime/packages"
cp "$root/usr/share/mime/packages/tbledit.xml" "$scratch/mime/packages/"
update-mime-database "$scratch/mime" >/dev/null 2>&1 &&
  grep -q 'application/x-tbledit-table:\*\.tbl' "$scratch/mime/globs" &&
  pass "update-mime-database: *.tbl is application/x-tbledit-table" ||
  fail "update-mime-database does not register *.tbl"

# Manual pages, English and Chinese: they render without a warning, and
# tbltool's states the exit statuses.
for page in man1/tbledit man1/tbltool zh_CN/man1/tbledit zh_CN/man1/tbltool; do
  if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/$page.1.gz" 2>&1 >/dev/null); then
    fail "man -l $page.1.gz: $warnings"
  elif [ -n "$warnings" ]; then
    fail "man -l $page.1.gz warns: $warnings"
  else
    pass "man -l $page.1.gz"
  fi
done
for page in "man1/tbltool EXIT STATUS" "zh_CN/man1/tbltool 退出状态"; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/${page%% *}.1.gz" 2>/dev/null |
    grep -q "^${page#* }" || fail "${page%% *}.1 has no section ${page#* }"
done

# Bash completion from the package: commands, a command's options, table names.
completion() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1/usr/share/bash-completion/completions/tbltool"
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _tbltool; echo "${COMPREPLY[*]}"' _ "$root" "$root/usr/bin/tbltool" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
  [ "$(completion ex)" = export ] || fail "completion of 'ex': '$(completion ex)'"
  [[ " $(completion "") " == *" list "*" check "* ]] || fail "completion of commands"
  [[ " $(completion import --) " == *" --from "* ]] || fail "completion of import's options"
  [ "$(completion list --table NpcB)" = NpcBase ] || fail "completion of a table name"
  pass "bash completion"
else
  echo "skip: bash completion (bash-completion not installed)"
fi

# lintian: no errors (warnings are listed).
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" > "$scratch/lintian" 2>&1 && pass "lintian: no errors" ||
    fail "lintian found errors"
  cat "$scratch/lintian"
else
  echo "skip: lintian (not installed)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed: $(basename "$deb")"
