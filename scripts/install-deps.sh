#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian's packages.
# As root it installs what is missing; otherwise it lists what to install.
set -euo pipefail

packages=(
  cmake g++ make pkg-config          # build
  ninja-build ccache lld             # every tree: Ninja, the compiler cache, a fast linker
  qt6-base-dev libgl-dev             # the editor window
  qt6-translations-l10n              # Qt's own buttons and dialogs in Chinese
  libcli11-dev nlohmann-json3-dev    # tbltool
  libgtest-dev python3                # tests (python3 makes the kill campaign's tables)
  git                                # tests of tables kept in git (vcs-setup, merge driver)
  fonts-wqy-microhei                 # a CJK font for the Chinese texts
  xvfb xauth                         # running the editor without a display
)
if [ "${TBL_PACKAGE:-0}" = 1 ]; then
  packages+=(dpkg-dev file librsvg2-bin   # building the .deb and its icons
             lintian desktop-file-utils libxml2-utils shared-mime-info
             bash-completion man-db)      # checking it
fi
if [ "${TBL_WINDOWS:-0}" = 1 ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix       # the Windows build (posix threads)
    googletest                       # its sources, built for Windows
    wine wine64                      # running the Windows build
    locales                          # a Chinese locale, for code page 936 under wine
  )
fi
if [ "${TBL_WINDOWS_GUI:-0}" = 1 ]; then
  packages+=(
    dpkg-dev                         # apt-get source: Qt's sources, built for Windows
    qt6-base-dev-tools               # the host's moc, rcc and uic for that build
    openbox xdotool imagemagick      # the editor under wine on Xvfb: a window manager,
                                     # keystrokes, screenshots
  )
fi
if [ "${TBL_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)  # libFuzzer and the sanitizers' runtimes
fi

# Wine takes its ANSI code page from the locale; zh_CN.UTF-8 gives 936.
chinese_locale() {
  [ "${TBL_WINDOWS:-0}" = 1 ] || return 0
  locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$' && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing the zh_CN.UTF-8 locale; generate it with: sudo locale-gen zh_CN.UTF-8" >&2
    return 1
  fi
  sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
}

# Qt's sources for the Windows editor come from Debian's source package,
# which needs a deb-src line for the release this machine runs.
source_line() {
  [ "${TBL_WINDOWS_GUI:-0}" = 1 ] || return 0
  apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing a deb-src line for apt-get source; add one for Debian $(. /etc/os-release && echo "$VERSION_CODENAME")" >&2
    return 1
  fi
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >/etc/apt/sources.list.d/tbledit-sources.sources <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -qq
}
source_line

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  chinese_locale
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
chinese_locale
