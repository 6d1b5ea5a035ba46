#!/usr/bin/env bash
# Packs the Windows programs built by `scripts/build.sh windows` (which this
# runs first) into out/:
#   Quorrin-<version>-windows-x86.zip, Quorrin-<version>-windows-x64.zip
#       the two programs of one architecture, the licence and a short read-me
#   Quorrin-<version>-setup.exe
#       the NSIS installer (windows/package/installer.nsi): both programs, the
#       64-bit ones on 64-bit Windows, Start-menu entries, an uninstaller and
#       an entry in the list of installed programs; /S for a silent install
# The same sources give the same bytes: every file is stamped with the time
# of the last commit (SOURCE_DATE_EPOCH, when set, instead), zip stores no
# extra attributes and NSIS no file times. What it needs comes with
# scripts/deps.sh windows windows-package, which this runs.
#
#   scripts/package.sh windows      (the same as running this script)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${WINDOWS_BUILD_DIR:-$root/build-windows}
out=$root/out

fail() {
  echo "error: $*" >&2
  exit 1
}

"$root/scripts/deps.sh" windows windows-package
WINDOWS_BUILD_DIR=$builds "$root/scripts/build.sh" windows

version=$(sed -n 's/^project(Quorrin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "could not read the project version from $root/CMakeLists.txt."
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1767225600)
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs=$work/docs
mkdir -p "$docs" "$out"
# Windows' line ends in the texts a Windows user opens.
sed 's/$/\r/' "$root/LICENSE" >"$docs/LICENSE.txt"
sed 's/$/\r/' "$root/windows/package/README.txt" >"$docs/README.txt"

stamp() { find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

for arch in i686 x86_64; do
  label=$([ $arch = i686 ] && echo x86 || echo x64)
  folder=$work/Quorrin-$version-windows-$label
  mkdir -p "$folder"
  cp "$builds/$arch/Quorrin.exe" "$builds/$arch/Mabble.exe" "$docs/LICENSE.txt" "$docs/README.txt" "$folder/"
  # The installer's own icon, as bitmaps (makensis reads no PNG entries).
  mkdir -p "$work/$arch"
  cp "$builds/$arch/Quorrin.exe" "$builds/$arch/Mabble.exe" "$work/$arch/"
  icons=$builds/$arch/windows/Quorrin_resources
  icotool --create --output="$work/$arch/Quorrin.ico" "$icons/icon-16.png" "$icons/icon-32.png" "$icons/icon-48.png"
  stamp "$folder"
  zipfile=$out/Quorrin-$version-windows-$label.zip
  rm -f "$zipfile"
  (cd "$work" && find "Quorrin-$version-windows-$label" | LC_ALL=C sort | zip -X -q -@ "$zipfile")
  echo "Packed $zipfile ($(stat -c %s "$zipfile") bytes)."
done

setup=$out/Quorrin-$version-setup.exe
stamp "$work"
makensis -V2 -DVERSION="$version" -DOUTFILE="$setup" -DX86="$work/i686" -DX64="$work/x86_64" -DDOCS="$docs" \
  "$root/windows/package/installer.nsi" >"$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log" >&2
  fail "makensis could not make the installer; its messages above say why."
}
echo "Packed $setup ($(stat -c %s "$setup") bytes)."
