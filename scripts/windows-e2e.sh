#!/usr/bin/env bash
# Runs the end-to-end tests of Quorrin.exe and Mabble.exe under Wine, as a
# person uses them (tests/windows/test_wine.py), for both architectures built
# by scripts/build.sh windows-tests, and the installer's test
# (tests/windows/test_installer.py) when scripts/package.sh windows has made
# one in out/. Each test module has a desktop of its own (Xvfb and openbox)
# and a copy of one Wine prefix prepared here first: Wine's X11 driver
# unmanaged, so that Wine draws the frame as Windows does, and, under a Wine
# older than 9 (Debian 12's Wine 8, which ignores /usr/share/wine/fonts), Wine's
# own faces copied into its windows/Fonts.
#
#   scripts/windows-e2e.sh                  both architectures, and the installer
#   scripts/windows-e2e.sh x86_64           one of them (i686, x86_64)
#   WINDOWS_BUILD_DIR=/tmp/bw scripts/windows-e2e.sh   the builds' parent folder
#                                           (default: build-windows/)
#
# Screenshots go to build-windows/<arch>/screenshots/.
#
# Installs nothing: it needs Wine with its 32-bit part and a desktop to run it
# on (scripts/deps.sh wine wine-desktop, where the i386 architecture is
# added), which the Windows stage installs in its own Debian tree
# (scripts/windows.sh), where this is one of its steps.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${WINDOWS_BUILD_DIR:-$root/build-windows}
archs=("$@")
((${#archs[@]})) || archs=(i686 x86_64)

fail() {
  echo "error: $*" >&2
  exit 1
}

# The tool check, the work folder with its clean-up, and the prefix the tests copy.
. "$root/scripts/wine-prefix.sh"
need_tools "wine wineserver wineboot Xvfb openbox xdotool import convert python3" \
  "the end-to-end tests under Wine need it" \
  "run them in the Windows stage's own Debian tree (scripts/windows.sh), or install Wine and a desktop" \
  "where the i386 architecture is added (dpkg --add-architecture i386; scripts/deps.sh wine wine-desktop)." || exit 1
for arch in "${archs[@]}"; do
  case $arch in i686 | x86_64) ;; *) fail "unknown architecture '$arch'; name i686 or x86_64." ;; esac
  for exe in Quorrin Mabble probe MissingForm; do
    [ -f "$builds/$arch/$exe.exe" ] ||
      fail "$builds/$arch/$exe.exe is missing; build the programs and their tests first (scripts/build.sh windows-tests)."
  done
done

make_wine_work windows-e2e || exit 1
trap 'echo "Windows end-to-end tests: stopped by SIGINT" >&2; exit 130' INT
trap 'echo "Windows end-to-end tests: stopped by SIGTERM" >&2; exit 143' TERM

# The prepared prefix the tests copy (WINE_PREFIX_TEMPLATE).
prepare_wine_prefix "Windows end-to-end tests" || exit 1
export WINE_PREFIX_TEMPLATE=$work/prefix

failed=()
cd "$root/tests/windows" || fail "$root/tests/windows is missing."
for arch in "${archs[@]}"; do
  echo "== Windows end-to-end tests ($arch)"
  WINDOWS_BUILD=$builds/$arch python3 -m unittest -v test_wine || failed+=("$arch")
done
# The installer, when scripts/package.sh windows has made one.
setup=$(ls "$root"/out/Quorrin-*-setup.exe 2>/dev/null | head -n 1)
if [ -n "$setup" ]; then
  echo "== Windows installer under Wine ($(basename "$setup"))"
  INSTALLER=$setup WINDOWS_BUILD=$builds/x86_64 python3 -m unittest -v test_installer || failed+=(installer)
fi
if ((${#failed[@]})); then
  fail "the end-to-end tests under Wine failed for: ${failed[*]}; their output above names each failed test."
fi
echo "Windows end-to-end tests: passed (${archs[*]}${setup:+, the installer})"
