#!/usr/bin/env bash
# Builds Quorrin.exe and Mabble.exe for Windows with Debian's mingw-w64, for
# 32-bit (i686, PE32) and 64-bit (x86-64, PE32+) Windows, each into a folder
# of its own: build-windows/i686/ and build-windows/x86_64/ (BUILD_WINDOWS_DIR
# names another). Statically linked and stripped: each executable imports
# only Windows' own DLLs, which this script checks. Compiled for size (the
# engine keeps its own -O2, engine/CMakeLists.txt): the toolkit's code is
# start-up and event handling, where size is what counts. The tests for Wine are
# built beside them (tests/windows/); QUORRIN_WINDOWS_TESTS=OFF leaves them out.
#
#   scripts/build.sh windows      (the same as running this script)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BUILD_WINDOWS_DIR:-$root/build-windows}
tests=${QUORRIN_WINDOWS_TESTS:-ON}

"$root/scripts/deps.sh" windows

# The DLLs every Windows has; an executable that imports another would not
# start on a plain system.
system_dlls='^(ADVAPI32|COMCTL32|GDI32|KERNEL32|msvcrt|ole32|OLEAUT32|SHELL32|USER32|UxTheme)\.dll$'

for arch in i686 x86_64; do
  build=$out/$arch
  if ! printed=$(cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DQUORRIN_BUILD_TESTS="$tests" -DQUORRIN_BUILD_BENCHMARKS=OFF 2>&1); then
    printf '%s\n' "$printed" >&2
    echo "error: configuring $build for $arch Windows failed; CMake's messages above say why." >&2
    exit 1
  fi
  if ! cmake --build "$build" -j"$(nproc)"; then
    echo "error: building for $arch Windows in $build failed; the messages above say why." >&2
    exit 1
  fi
  for exe in "$build"/Quorrin.exe "$build"/Mabble.exe; do
    foreign=$("$arch"-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }' | grep -Eiv "$system_dlls" || true)
    if [ -n "$foreign" ]; then
      echo "error: $exe imports $(echo $foreign) besides Windows' own DLLs; link it statically" \
        "(the toolchain file's -static) and keep to system libraries." >&2
      exit 1
    fi
  done
  echo "Built $build/Quorrin.exe ($(stat -c %s "$build/Quorrin.exe") bytes) and $build/Mabble.exe" \
    "($(stat -c %s "$build/Mabble.exe") bytes)."
done
