#!/usr/bin/env bash
# Builds into build/ (RelWithDebInfo: -O2 with debug information).
#
#   scripts/build.sh            everything: the programs, the tests and the benchmarks
#   scripts/build.sh programs   Quorrin, Mabble and what they link, nothing else
#   scripts/build.sh windows    Quorrin.exe and Mabble.exe for 32-bit and 64-bit
#                               Windows with mingw-w64, into build-windows/i686/
#                               and build-windows/x86_64/, with their tests
#                               (run under Wine: tests/windows/run.sh)
#
# Both build in the same folder with the same flags: after `programs`, a full
# build adds the tests and benchmarks and compiles nothing of the programs
# again; after a full build, `programs` finds everything current. A first
# `programs` build configures without the tests and the benchmarks, so it needs
# neither GoogleTest nor Google Benchmark; a full build switches them on. Either
# builds every piece, also in a folder configured for fewer by hand
# (-DQUORRIN_PIECES=engine), and refuses a folder configured for another
# checkout (one copied with its build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cache=$build/CMakeCache.txt
# Every piece (QUORRIN_PIECES in CMakeLists.txt).
pieces="engine;platform;evaluator;blank"

usage() {
  echo "usage: $0 [programs | windows]" >&2
}
mode=${1:-all}
case "$mode" in
  all | programs) ;;
  windows)
    exec "$root/scripts/build-windows.sh"
    ;;
  *) usage; exit 2 ;;
esac

# cached NAME: the value the cache holds for NAME (empty if none).
cached() {
  awk -v name="$1" 'index($0, name ":") == 1 { sub(/^[^=]*=/, ""); print; exit }' "$cache"
}
# The cache holds every piece.
all_pieces() {
  local have piece
  have=$(cached QUORRIN_PIECES)
  for piece in ${pieces//;/ }; do
    [[ ";$have;" == *";$piece;"* ]] || return 1
  done
}
# configure ARG...: CMake's configure step; what it printed is shown only when it fails.
configure() {
  local printed
  if ! printed=$(cmake -S "$root" -B "$build" "$@"); then
    printf '%s\n' "$printed" >&2
    echo "error: configuring $build with CMake failed; CMake's messages above say why." >&2
    exit 1
  fi
}
compile() {
  if ! cmake --build "$build" -j"$(nproc)" "$@"; then
    echo "error: building in $build failed; the messages above say why." >&2
    exit 1
  fi
}

# A cache made for another checkout (a copy made with `cp -a`, a checkout
# moved) would have CMake build that checkout's sources in its own folder.
if [ -f "$cache" ]; then
  made_for=$(cached CMAKE_HOME_DIRECTORY)
  made_in=$(cached CMAKE_CACHEFILE_DIR)
  if [ -z "$made_for" ] || [ -z "$made_in" ] ||
    [ "$(realpath -m -- "$made_for")" != "$(realpath -- "$root")" ] ||
    [ "$(realpath -m -- "$made_in")" != "$(realpath -- "$build")" ]; then
    echo "error: $build was configured for the sources in ${made_for:-(not named)}, built in" \
      "${made_in:-(not named)}, not for this checkout ($root): it was copied or moved with" \
      "its build folder, and CMake would build the other sources there. Remove it (rm -rf $build)," \
      "or set BUILD_DIR to a folder of its own, and run this again." >&2
    exit 1
  fi
  if ! all_pieces; then
    echo "note: $build was configured for QUORRIN_PIECES=$(cached QUORRIN_PIECES); configuring it for every piece."
  fi
fi

# A folder configured before keeps its settings (tests on or off) under `programs`.
if [ "$mode" = all ]; then
  configure -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORRIN_PIECES="$pieces" \
    -DQUORRIN_BUILD_TESTS=ON -DQUORRIN_BUILD_BENCHMARKS=ON
elif [ ! -f "$cache" ]; then
  configure -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORRIN_PIECES="$pieces" \
    -DQUORRIN_BUILD_TESTS=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF
elif ! all_pieces || [ ! -f "$build/CMakeFiles/TargetDirectories.txt" ]; then
  # (That file is written once the build system is: without it, the last
  # configure failed, and there is nothing to build with.)
  configure -DQUORRIN_PIECES="$pieces"
fi
# A fuzz build (QUORRIN_FUZZ=ON) keeps to the engine and the toolkit whatever it is asked.
if ! all_pieces; then
  kind=
  [ "$(cached QUORRIN_FUZZ)" != ON ] || kind=" (a fuzz build: QUORRIN_FUZZ=ON)"
  echo "error: $build builds only QUORRIN_PIECES=$(cached QUORRIN_PIECES)$kind, not the programs." \
    "Remove it (rm -rf $build), or set BUILD_DIR to another folder, and run this again." >&2
  exit 1
fi
if [ "$mode" = all ]; then
  compile
else
  compile --target Quorrin Mabble
fi
