#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need,
# and only when one of them is missing. Safe to run again and again.
#
#   scripts/deps.sh            what ./run and ./test need
#   scripts/deps.sh sanitize   also what the sanitizer stage needs (scripts/sanitize.sh)
#   scripts/deps.sh fuzz       also what the fuzz stage needs (scripts/fuzz.sh)
#   scripts/deps.sh format     also what the format check needs (scripts/format.sh)
#   scripts/deps.sh debian13   also what the Debian 13 stage needs (scripts/debian13.sh)
#
# Every name here exists on Debian 12 and on Debian 13: no version is pinned
# where Debian has a default package.
set -euo pipefail

packages=(
  # toolchain and libraries
  g++ cmake make pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  # the start-up benchmark's probe talks to the X server through libxcb
  libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts the forms ask for by substitution
  fonts-liberation fonts-dejavu-core fontconfig
  # virtual display, window manager and the tools the end-to-end tests drive it with
  # (xrdb, in x11-xserver-utils, announces a scaled desktop's density)
  xvfb xauth x11-utils x11-xserver-utils xdotool openbox wmctrl imagemagick tesseract-ocr tesseract-ocr-eng
  # Qt's own texts (context menus, standard buttons) in the desktop's language
  qt6-translations-l10n
  # desktop integration: the icons are rendered at build time; the installed
  # desktop entries and metainfo are checked with the desktop's validators
  librsvg2-bin desktop-file-utils appstream
  # the Debian package (scripts/package.sh, run by CI): debhelper and lintian
  dpkg-dev debhelper fakeroot lintian
  # accessibility: Qt's platform API, with which the in-process tests switch
  # accessibility events on; the AT-SPI bus, its bindings for Debian's
  # python3 and a private session bus (dbus-run-session) for the AT-SPI test
  qt6-base-private-dev
  at-spi2-core gir1.2-atspi-2.0 python3-gi dbus
  # native Wayland: Qt's Wayland platform, and a headless compositor (Sway,
  # run as an unprivileged user) that the end-to-end tests close the programs
  # through; grim takes its screenshots
  qt6-wayland sway grim
  # KWin, KDE Plasma's compositor, with XWayland and Plasma's title bars
  # (Breeze): the end-to-end test of the windows' stored places under a window
  # manager that frames them in steps
  kwin-wayland xwayland kwin-style-breeze
)

for stage in "$@"; do
  case "$stage" in
    # g++ brings AddressSanitizer and UndefinedBehaviorSanitizer (libasan8,
    # libubsan1); llvm-symbolizer turns their reports' addresses into lines.
    sanitize) packages+=(libasan8 libubsan1 llvm) ;;
    # libFuzzer ships with clang's runtime libraries; libclang-rt-dev is the
    # runtime of Debian's default clang, so the two always match.
    fuzz) packages+=(clang libclang-rt-dev llvm) ;;
    # Debian's clang-format, the one .clang-format is checked with.
    format) packages+=(clang-format) ;;
    # A fresh Debian 13 system made with debootstrap.
    debian13) packages+=(debootstrap) ;;
    *)
      echo "error: unknown stage '$stage'; expected sanitize, fuzz, format or debian13 (or nothing for the plain build)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "error: these packages are missing and installing them needs root: ${missing[*]}" >&2
    echo "Run this script as root, or install them with your package manager." >&2
    exit 1
  fi
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
