#!/usr/bin/env bash
# The Windows stage: builds Quorrin.exe and Mabble.exe, the portable pieces and
# every test for 32-bit and 64-bit Windows with mingw-w64, runs the unit tests
# under Wine, packs the zips and the installer, and runs the end-to-end tests
# of both architectures' programs and of the installer under Wine on a desktop
# of Xvfb and openbox, in a fresh Debian tree of its own that
# scripts/debian-tree.sh makes, uses and removes.
# Wine's 32-bit part needs dpkg's i386 architecture, which is added in that
# tree alone: the machine the stage runs on keeps its architectures and its
# apt as they were.
#
#   scripts/windows.sh                      in the tree, the steps in turn:
#                                           build  scripts/build.sh windows-tests
#                                           tests  scripts/windows-test.sh
#                                           package  scripts/package.sh windows
#                                           e2e    scripts/windows-e2e.sh
#   scripts/windows.sh bash -c '...'        any other command, in the tree's copy
#   WINDOWS_SUITE=bookworm scripts/windows.sh   Debian 12 (GCC 12's mingw-w64,
#                                           Wine 8) instead of Debian 13 (GCC 14's,
#                                           Wine 10)
#   WINDOWS_DIR=/var/tmp/win scripts/windows.sh     where to make the tree (default:
#                                           a new folder under /var/tmp; must not exist
#                                           and must be outside the project)
#   WINDOWS_MIRROR=http://... scripts/windows.sh    another mirror than the apt sources'
#
# For tests of this script, WINDOWS_DEBOOTSTRAP and WINDOWS_SETUP replace
# debootstrap and the package step (scripts/debian-tree.sh).
#
# Needs root and debootstrap (scripts/deps.sh debian13 installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=${WINDOWS_SUITE:-trixie}
case $suite in
  trixie) system="Debian 13" ;;
  bookworm) system="Debian 12" ;;
  *)
    echo "error: WINDOWS_SUITE=$suite is neither trixie (Debian 13) nor bookworm (Debian 12), the releases" \
      "the Windows stage is made for; set one of them, or unset it for Debian 13." >&2
    exit 2
    ;;
esac
exec "$root/scripts/debian-tree.sh" --label "Windows" --system "$system" --suite "$suite" --settings WINDOWS \
  --setup "dpkg --add-architecture i386 && scripts/deps.sh windows windows-package wine wine-desktop" \
  --step "build=scripts/build.sh windows-tests" --step "tests=scripts/windows-test.sh" \
  --step "package=scripts/package.sh windows" --step "e2e=scripts/windows-e2e.sh" \
  -- "$@"
