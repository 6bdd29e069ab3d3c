# Wine for the Windows build, shared by the scripts that run it (sourced):
# the environment every run uses, and pristine prefixes, one per locale,
# made once per wine version and kept in the user's cache folder. Every run
# works in a fresh copy of one.

export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_prefixes=${XDG_CACHE_HOME:-$HOME/.cache}/tbledit/wine-prefixes/$(wine --version | tr -c 'A-Za-z0-9.\n-' _)

# A pristine prefix for locale $2, made once under the name $1 in the cache;
# prints its folder.
pristine_prefix() {
  local dir=$wine_prefixes/$1
  if [ ! -f "$dir/.made" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (
      export WINEPREFIX=$dir LC_ALL=$2 LANG=$2
      wineboot -i >/dev/null 2>&1
      wineserver -w
    )
    touch "$dir/.made"
  fi
  echo "$dir"
}

# The ANSI code page of the prefix in WINEPREFIX.
ansi_code_page() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP |
    awk '$1 == "ACP" { print $3 }' | tr -d '\r'
}
