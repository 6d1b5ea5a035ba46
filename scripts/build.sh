#!/usr/bin/env bash
# Builds into build/ (RelWithDebInfo: -O2 with debug information).
#
#   scripts/build.sh            everything: the programs, the tests and the benchmarks
#   scripts/build.sh programs   Quorrin, Mabble and what they link, nothing else
#   scripts/build.sh windows    Quorrin.exe and Mabble.exe for 32-bit and 64-bit
#                               Windows, cross-compiled with mingw-w64 into
#                               build-windows/i686 and build-windows/x86_64
#                               (WINDOWS_BUILD_DIR names another parent folder)
#   scripts/build.sh windows-tests
#                               the same, and every test of a Windows build: the
#                               portable pieces', the Win32 backend's, and what the
#                               end-to-end tests under Wine use (probe.exe);
#                               scripts/windows-test.sh and scripts/windows-e2e.sh
#                               run them under Wine
#
# Both build in the same folder with the same flags: after `programs`, a full
# build adds the tests and benchmarks and compiles nothing of the programs
# again; after a full build, `programs` finds everything current. A first
# `programs` build configures without the tests and the benchmarks, so it needs
# neither GoogleTest nor Google Benchmark; a full build switches them on. Either
# builds every piece, also in a folder configured for fewer by hand
# (-DQUORRIN_PIECES=engine), and refuses a folder configured for another
# checkout (one copied with its build/). The Windows builds need only
# Debian's mingw-w64 compilers, CMake, rsvg-convert, icotool and GoogleTest's
# sources (scripts/deps.sh windows, which this script does not run), and refuse
# a folder configured for another target; each checks that the programs import
# only Windows' own DLLs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cache=$build/CMakeCache.txt
# Every piece (QUORRIN_PIECES in CMakeLists.txt).
pieces="engine;platform;evaluator;blank"

usage() {
  echo "usage: $0 [programs | windows | windows-tests]" >&2
}
mode=${1:-all}
case "$mode" in
  all | programs | windows | windows-tests) ;;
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
check_made_here() { # check_made_here <the variable that names the folder>
  local made_for made_in
  made_for=$(cached CMAKE_HOME_DIRECTORY)
  made_in=$(cached CMAKE_CACHEFILE_DIR)
  if [ -z "$made_for" ] || [ -z "$made_in" ] ||
    [ "$(realpath -m -- "$made_for")" != "$(realpath -- "$root")" ] ||
    [ "$(realpath -m -- "$made_in")" != "$(realpath -- "$build")" ]; then
    echo "error: $build was configured for the sources in ${made_for:-(not named)}, built in" \
      "${made_in:-(not named)}, not for this checkout ($root): it was copied or moved with" \
      "its build folder, and CMake would build the other sources there. Remove it (rm -rf $build)," \
      "or set $1 to a folder of its own, and run this again." >&2
    exit 1
  fi
}

# The Windows builds: one folder per architecture, each with its toolchain
# file. CMake keeps the compiler a folder was first configured with, so a
# folder configured for another target (Linux, the other architecture) is
# refused rather than built for that one. Both modes build in the same folders
# with the same flags, as `programs` and a full build do on Linux: compiled for
# size (MinSizeRel; the engine keeps its -O2, engine/CMakeLists.txt), the
# programs linked statically and stripped.
if [ "$mode" = windows ] || [ "$mode" = windows-tests ]; then
  command -v cmake >/dev/null 2>&1 ||
    { echo "error: cmake is not installed; the Windows builds need it: scripts/deps.sh windows installs it." >&2; exit 1; }
  # The DLLs every Windows has; a program that imports another would not
  # start on a plain system.
  system_dlls='^(ADVAPI32|COMCTL32|GDI32|KERNEL32|msvcrt|ole32|OLEAUT32|SHELL32|USER32|UxTheme)\.dll$'
  builds=${WINDOWS_BUILD_DIR:-$root/build-windows}
  for arch in i686 x86_64; do
    build=$builds/$arch
    cache=$build/CMakeCache.txt
    toolchain=$root/cmake/toolchains/$arch-w64-mingw32.cmake
    if [ -f "$cache" ]; then
      check_made_here WINDOWS_BUILD_DIR
      made_with=$(cached CMAKE_TOOLCHAIN_FILE)
      if [ -z "$made_with" ] || [ "$(realpath -m -- "$made_with")" != "$toolchain" ]; then
        echo "error: $build was configured with the toolchain ${made_with:-(none: a Linux build)}," \
          "not for $arch Windows ($toolchain), and CMake keeps a folder's compiler. Remove it" \
          "(rm -rf $build), or set WINDOWS_BUILD_DIR to another folder, and run this again." >&2
        exit 1
      fi
    fi
    if [ "$mode" = windows-tests ]; then
      echo "Windows ($arch): building the programs, the portable pieces and every test in $build"
      configure -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DQUORRIN_BUILD_TESTS=ON -DQUORRIN_BUILD_BENCHMARKS=OFF
      compile
    else
      echo "Windows ($arch): building Quorrin.exe and Mabble.exe in $build"
      # A folder configured before keeps its settings (tests on or off).
      if [ ! -f "$cache" ] || [ ! -f "$build/CMakeFiles/TargetDirectories.txt" ]; then
        configure -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel \
          -DQUORRIN_BUILD_TESTS=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF
      fi
      compile --target Quorrin Mabble
    fi
    for exe in "$build"/Quorrin.exe "$build"/Mabble.exe; do
      if ! headers=$("$arch"-w64-mingw32-objdump -p "$exe"); then
        echo "error: could not read the imports of $exe with $arch-w64-mingw32-objdump (its message above" \
          "says why); the build should have made it: remove $build and run this again." >&2
        exit 1
      fi
      foreign=$(awk '/DLL Name:/ { print $3 }' <<<"$headers" | grep -Eiv "$system_dlls" || true)
      if [ -n "$foreign" ]; then
        echo "error: $exe imports $(echo $foreign) besides Windows' own DLLs; link it statically" \
          "(the toolchain file's -static) and keep to system libraries." >&2
        exit 1
      fi
    done
    echo "Built $build/Quorrin.exe ($(stat -c %s "$build/Quorrin.exe") bytes) and $build/Mabble.exe" \
      "($(stat -c %s "$build/Mabble.exe") bytes)."
  done
  exit 0
fi

if [ -f "$cache" ]; then
  check_made_here BUILD_DIR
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
