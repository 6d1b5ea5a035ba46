#!/usr/bin/env bash
# The Debian 13 stage: runs the project on a fresh Debian 13 ("trixie") system
# from a Debian 12 (or any Debian) machine, in a tree of its own that
# scripts/debian-tree.sh makes, uses and removes: what a new user and CI would
# run there, the format check, ./test and the package check.
#
#   scripts/debian13.sh                     the format check, ./test, scripts/package.sh
#   scripts/debian13.sh ./run               any other command, run in the tree's copy
#   DEBIAN13_DIR=/var/tmp/d13 scripts/debian13.sh   where to make the tree (default:
#                                           a new folder under /var/tmp; must not exist
#                                           and must be outside the project)
#   DEBIAN13_MIRROR=http://... scripts/debian13.sh  another mirror than the apt sources'
#
# For tests of this script (tests/scripts/), two replacements:
#   DEBIAN13_DEBOOTSTRAP=PROGRAM   called with debootstrap's arguments instead of
#                                  debootstrap, which is then not installed
#   DEBIAN13_SETUP='COMMAND LINE'  what bash runs in the tree before anything else
#                                  (default: scripts/deps.sh format); empty: nothing
#
# Needs root and debootstrap (scripts/deps.sh debian13 installs it); how the
# tree is made, run in and torn down: scripts/debian-tree.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The format check first: it must give the same verdict with this clang-format.
exec "$root/scripts/debian-tree.sh" --label "Debian 13" --system "Debian 13" --suite trixie --settings DEBIAN13 \
  --setup "scripts/deps.sh format" \
  --step format=scripts/format.sh --step tests=./test --step package=scripts/package.sh \
  -- "$@"
