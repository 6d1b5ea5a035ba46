#!/usr/bin/env bash
# Start-up benchmark under Wine: how long Quorrin.exe and Mabble.exe, 32-bit
# and 64-bit, take from being launched to their window being mapped on X,
# against plain_quorrin.exe (bench/startup/windows/), Quorrin's window written
# directly against Win32, and how much bigger they are. Runs on a desktop of
# its own (Xvfb with openbox: tests/windows/wine_desktop.py) with a prefix
# prepared as the end-to-end tests prepare theirs (scripts/wine-prefix.sh:
# Wine's X11 driver unmanaged) and a persistent wineserver;
# bench/startup_windows.py runs the rounds. Not part of ./test. Prints a table;
# see docs/performance.md, "Start-up under Wine".
#
#   scripts/windows.sh bash -c 'taskset -c 12-14 bench/startup-windows.sh'
#                                       # in the Windows stage's tree, which has Wine
#   bench/startup-windows.sh            # on a machine with Wine (scripts/deps.sh wine wine-desktop)
#   ROUNDS=40 bench/startup-windows.sh  # more rounds (default 20)
#
# Builds the programs (scripts/build.sh windows) and plain_quorrin.exe
# (cmake --build build-windows/<arch> --target plain_quorrin) first, unless
# NO_BUILD=1. Settings (environment): ROUNDS (20), GAP_MS (100: pause between
# programs), SEED (the order's shuffle; printed with the table),
# WINDOWS_BUILD_DIR (build-windows/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${WINDOWS_BUILD_DIR:-$root/build-windows}
rounds=${ROUNDS:-20}
gap=${GAP_MS:-100}

fail() {
  echo "error: $*" >&2
  exit 1
}
# The tool check, the work folder with its clean-up, and the prefix, as for the end-to-end tests.
. "$root/scripts/wine-prefix.sh"
need_tools "wine wineserver wineboot Xvfb openbox python3" "the benchmark under Wine needs it" \
  "run it in the Windows stage's own Debian tree (scripts/windows.sh bash -c 'bench/startup-windows.sh')," \
  "or install Wine and a desktop where the i386 architecture is added" \
  "(dpkg --add-architecture i386; scripts/deps.sh wine wine-desktop)." || exit 1

if [ "${NO_BUILD:-0}" != 1 ]; then
  WINDOWS_BUILD_DIR=$builds "$root/scripts/build.sh" windows >/dev/null
  for arch in i686 x86_64; do
    cmake --build "$builds/$arch" --target plain_quorrin >/dev/null ||
      fail "building plain_quorrin.exe in $builds/$arch failed; the messages above say why."
  done
fi
programs=()
for arch in i686 x86_64; do
  for exe in Quorrin Mabble plain_quorrin; do
    [ -f "$builds/$arch/$exe.exe" ] ||
      fail "$builds/$arch/$exe.exe is missing; build it (scripts/build.sh windows, then cmake --build" \
        "$builds/$arch --target plain_quorrin), or run this without NO_BUILD=1."
    programs+=("$exe=$builds/$arch/$exe.exe")
  done
done

make_wine_work startup-windows || exit 1
trap 'exit 130' INT
trap 'exit 143' TERM

prepare_wine_prefix "Start-up under Wine" || exit 1
echo "Start-up under Wine: $rounds rounds on CPUs $(taskset -pc $$ 2>/dev/null | sed 's/.*: //')"
python3 -B "$root/bench/startup_windows.py" --prefix "$work/prefix" --rounds "$rounds" --gap-ms "$gap" \
  ${SEED:+--seed "$SEED"} --raw "$builds/startup-windows-raw.csv" --plain plain_quorrin "${programs[@]}"
