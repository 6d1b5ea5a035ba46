#!/usr/bin/env bash
# Builds into build/ (RelWithDebInfo: -O2 with debug information).
#
#   scripts/build.sh            everything: the programs, the tests and the benchmarks
#   scripts/build.sh programs   Quorrin, Mabble and what they link, nothing else
#
# Both build in the same folder with the same flags: after `programs`, a full
# build adds the tests and benchmarks and compiles nothing of the programs
# again; after a full build, `programs` finds everything current. A first
# `programs` build configures without the tests and the benchmarks, so it needs
# neither GoogleTest nor Google Benchmark; a full build switches them on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

case "${1:-all}" in
  all)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORRIN_BUILD_TESTS=ON -DQUORRIN_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j"$(nproc)"
    ;;
  programs)
    # A folder configured before keeps its settings, tests on or off.
    if [ ! -f "$build/CMakeCache.txt" ]; then
      cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORRIN_BUILD_TESTS=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build "$build" -j"$(nproc)" --target Quorrin Mabble
    ;;
  *)
    echo "usage: $0 [programs]" >&2
    exit 2
    ;;
esac
