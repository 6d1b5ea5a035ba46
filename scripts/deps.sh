#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, and only those that
# are missing, without apt's recommended packages: each group names everything
# its users need. Safe to run again and again.
#
#   scripts/deps.sh build programs desktop      what ./run needs without a display
#   scripts/deps.sh --list tests                print a group's packages, install nothing
#
# Who asks for which groups:
#   ./run                  build programs, and desktop when there is no display
#   ./test                 build programs desktop tests compositors
#   scripts/package.sh     build package
#   scripts/sanitize.sh    what ./test needs, and sanitizers
#   scripts/fuzz.sh        build programs fuzz
#   scripts/format.sh      format
#   scripts/debian13.sh    debian13 (on this machine; the commands it runs in the
#                          Debian 13 tree ask for their own groups there)
#   scripts/windows.sh     debian13 for its debootstrap (on this machine), and in
#                          its own Debian tree windows, windows-package, wine and
#                          wine-desktop
#   scripts/package.sh windows   windows windows-package
#   scripts/build.sh windows / windows-tests, scripts/windows-test.sh and
#   scripts/windows-e2e.sh install nothing: they name the group that is missing
#
# Every name here exists on Debian 12 and on Debian 13 (no version is pinned
# where Debian has a default package), but for those marked with a trailing
# "?": those are installed where the release has them. A name qualified with
# an architecture (wine32:i386) needs dpkg to have that architecture, which
# this script never adds: only the Windows stage's own tree has it.
set -euo pipefail

usage() {
  echo "usage: $0 [--list] GROUP..." >&2
  echo "groups: build programs desktop tests compositors package sanitizers fuzz format debian13 windows windows-package wine wine-desktop" >&2
}

# group <name>: the packages of one group, one word each.
group() {
  case "$1" in
    # The compiler, CMake and Qt's development files. Qt's private GUI headers
    # switch accessibility on in the accessibility tests, and give the toolkit
    # the Wayland connection on Qt before 6.5 (6.5 made it public);
    # rsvg-convert renders the programs' icons at build time.
    build) echo g++ cmake make pkg-config qt6-base-dev qt6-base-dev-tools qt6-base-private-dev librsvg2-bin ;;
    # What the built programs need to start: Qt's platform plugins (xcb,
    # offscreen) and the faces the forms' fonts are replaced by. Debian 13 moved
    # Liberation Sans Narrow out of fonts-liberation into a package of its own,
    # which fonts-liberation only recommends; Debian 12 has no such package.
    programs) echo qt6-qpa-plugins fontconfig fonts-liberation fonts-liberation-sans-narrow? fonts-dejavu-core ;;
    # The virtual desktop that ./run without a display, the end-to-end tests
    # and the start-up benchmark run the programs on: Xvfb and openbox, the X
    # tools that drive it (xprop and xwininfo in x11-utils; xrdb, in
    # x11-xserver-utils, announces a scaled desktop's density), ImageMagick for
    # screenshots, tesseract to read the verdict off the screen.
    desktop)
      echo python3 xvfb xauth x11-utils x11-xserver-utils xdotool openbox wmctrl imagemagick \
        tesseract-ocr tesseract-ocr-eng
      ;;
    # The tests and the benchmarks, which ./test builds too: GoogleTest, Google
    # Benchmark, libxcb for the start-up probe; Qt's own texts for the language
    # tests; the desktop validators the installed files are checked with; the
    # AT-SPI bus with the bindings of Debian's python3 for the accessibility
    # test; dbus-daemon for the session buses the tests and the start-up
    # benchmark give their desktops (dbus-run-session, for one).
    tests)
      echo libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev qt6-translations-l10n \
        desktop-file-utils appstream at-spi2-core gir1.2-atspi-2.0 python3-gi dbus
      ;;
    # Native Wayland and KWin: Qt's Wayland platform; a headless Sway, which
    # the Wayland test closes the programs through, with grim for its
    # screenshots; KWin through XWayland for the placement test, with Plasma's
    # Breeze title bars (without them KWin 6 draws none).
    compositors) echo qt6-wayland sway grim kwin-wayland xwayland kwin-style-breeze ;;
    # The Debian package and its checks (scripts/package.sh); dpkg-buildpackage
    # insists on build-essential, which dpkg-dev only recommends.
    package) echo build-essential dpkg-dev debhelper fakeroot lintian appstream ;;
    # g++'s AddressSanitizer and UndefinedBehaviorSanitizer runtimes;
    # llvm-symbolizer turns their reports' addresses into lines.
    sanitizers) echo libasan8 libubsan1 llvm ;;
    # libFuzzer ships with clang's runtime libraries; libclang-rt-dev is the
    # runtime of Debian's default clang, so the two always match.
    fuzz) echo clang libclang-rt-dev llvm ;;
    # Debian's clang-format, the one .clang-format is checked with.
    format) echo clang-format ;;
    # A fresh Debian system made with debootstrap: the Debian 13 stage's, and
    # the Windows stage's.
    debian13) echo debootstrap ;;
    # The Windows builds (scripts/build.sh windows, windows-tests): Debian's
    # mingw-w64 cross compilers for 32-bit and 64-bit Windows of both thread
    # models (the build takes win32 where its libstdc++ has std::thread, as
    # Debian 13's has, and posix otherwise: cmake/toolchains/mingw-w64.cmake),
    # with their binutils (windres for the resources) and the Windows headers
    # and libraries; rsvg-convert, optipng and icotool for the programs' icons;
    # GoogleTest's sources (not the Linux libraries of libgtest-dev), built
    # with them for the tests.
    windows)
      echo g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 \
        binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 cmake make librsvg2-bin optipng icoutils googletest
      ;;
    # The Windows packages (scripts/package.sh windows): the NSIS installer and
    # the zips.
    windows-package) echo nsis zip ;;
    # Wine, to run the Windows builds' tests (scripts/windows-test.sh): wine64
    # for the 64-bit programs, wine32 of the i386 architecture for the 32-bit
    # ones (without it Wine ends them at once, with status 0 and no word), and
    # Wine's own fonts (fonts-wine, which libwine only recommends): windows'
    # title bars and their buttons are drawn in its Tahoma and Marlett.
    # Installed only in the Windows stage's own Debian tree, which adds the
    # i386 architecture first (scripts/windows.sh).
    wine) echo wine wine64 wine32:i386 fonts-wine ;;
    # The end-to-end tests of the Windows programs under Wine
    # (scripts/windows-e2e.sh): a desktop of Xvfb and openbox, xdotool to type
    # and click, xwininfo (x11-utils) and ImageMagick for the windows and their
    # screenshots, Liberation for the verdict's stand-in face, Python for the
    # tests.
    wine-desktop) echo xvfb xauth openbox xdotool x11-utils imagemagick fonts-liberation python3 procps ;;
    *) return 1 ;;
  esac
}

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
if (($# == 0)); then
  usage
  exit 2
fi
packages=()
for name in "$@"; do
  if ! words=$(group "$name"); then
    echo "error: unknown group '$name'." >&2
    usage
    exit 2
  fi
  read -ra words <<<"$words"
  packages+=("${words[@]}")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

if ((list)); then
  printf '%s\n' "${packages[@]%\?}"
  exit 0
fi

# (Read whole, not piped into grep -q: under pipefail, a writer that grep
# leaves behind on its first match would fail the test.)
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
# apt's package lists offer the package.
offered() { [[ $(apt-cache policy "$1" 2>/dev/null) =~ Candidate:\ [^\(] ]]; }
# apt has package lists for its sources. apt itself names the ones on disk,
# wherever it keeps them and however compressed (Debian's container images
# keep them as *_Packages.lz4).
have_lists() {
  local lists
  # shellcheck disable=SC2016 # $(FILENAME) is apt's field, not the shell's
  lists=$(apt-get indextargets --format '$(FILENAME)' 'Identifier: Packages' 2>/dev/null) || return 1
  [ -n "$lists" ]
}

missing=()
optional=() # marked "?" and not installed: wanted where apt offers them
for p in "${packages[@]}"; do
  name=${p%\?}
  installed "$name" && continue
  if [ "$name" = "$p" ]; then missing+=("$name"); else optional+=("$name"); fi
done
want_offered() {
  for name in "${optional[@]}"; do
    if offered "$name"; then missing+=("$name"); fi
  done
  optional=()
}
# Without package lists (a machine where apt-get update never ran), the
# optional names are decided once the lists are fetched below.
if ((${#optional[@]})) && have_lists; then want_offered; fi

if ((${#missing[@]} == 0 && ${#optional[@]} == 0)); then
  exit 0
fi

# A name of another architecture installs only where dpkg has that
# architecture; adding one is the caller's decision, never this script's.
for name in "${missing[@]}"; do
  [[ $name == *:* ]] || continue
  arch=${name##*:}
  mapfile -t known < <(dpkg --print-architecture 2>/dev/null; dpkg --print-foreign-architectures 2>/dev/null)
  if [[ " ${known[*]} " != *" $arch "* ]]; then
    echo "error: $name is of the $arch architecture, which dpkg on this machine does not have, so apt" \
      "cannot install it. The Windows stage adds it in a Debian tree of its own (scripts/windows.sh);" \
      "to run the Windows tests on a machine of yours instead, add it there (dpkg --add-architecture" \
      "$arch) and run this again." >&2
    exit 1
  fi
done

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  elif ((${#missing[@]} == 0)); then
    # Only names wanted where apt offers them are left, and without package
    # lists apt cannot tell: they are not needed, so root is not demanded.
    echo "note: left out ${optional[*]}: apt has no package lists to tell whether it offers them, and" \
      "fetching the lists needs root. Run this script as root (or with sudo) to install them where apt offers them." >&2
    exit 0
  else
    echo "error: these packages are missing and installing them needs root: ${missing[*]}" >&2
    if ((${#optional[@]})); then
      echo "(and, where apt offers them, ${optional[*]})" >&2
    fi
    echo "Run this script as root, or install them with your package manager." >&2
    exit 1
  fi
fi
# sudo resets the environment (env_reset), so the variable is set by env, run
# as root: debconf then asks nothing and looks for no terminal to ask on.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -qq
want_offered
((${#missing[@]})) || exit 0
echo "Installing missing packages ($*): ${missing[*]}"
# The downloaded archives are deleted once installed, as apt (not apt-get) does:
# they would only take disk space.
"${apt[@]}" install -y -qq --no-install-recommends \
  -o APT::Keep-Downloaded-Packages=false "${missing[@]}"
