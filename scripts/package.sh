#!/usr/bin/env bash
# Builds the Debian package of the two programs with Debian's own tooling
# (debhelper: hardening flags, shared-library dependencies, stripping,
# changelog, md5sums) from a clean copy of the source tree, copies it to out/,
# and checks it: contents, dependencies, hardening, lintian.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "error: $*" >&2
  exit 1
}

for tool in dpkg-buildpackage dpkg-parsechangelog dh fakeroot lintian cmake rsvg-convert; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing. Install dpkg-dev, debhelper, fakeroot, lintian, cmake and librsvg2-bin (scripts/deps.sh does)."
done

# One version: the project's, which the newest changelog entry must carry.
version=$(sed -n 's/^project(Quorrin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "could not read the project version from $root/CMakeLists.txt (project(Quorrin VERSION x.y ...))."
changelog_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog's newest entry is $changelog_version but the project version is $version. Add an entry with: dch -v $version"

# The package's copyright file carries the license text of LICENSE.
license=$(sed -n '5,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /')
grep -qF -- "$license" <(sed -n '/^License: MIT$/,$p' "$root/debian/copyright") ||
  fail "debian/copyright does not hold the license text of LICENSE. Copy LICENSE's text (from its fifth line) into its 'License: MIT' paragraph, one space in front of each line and '.' for blank lines."

# Build from a copy holding only the project's files (no build trees, no out/).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_copy=$work/quorrin-$version
mkdir "$source_copy"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$source_copy"
else
  tar -C "$root" --exclude='./build*' --exclude=./out --exclude='./obj-*' -cf - . | tar -xf - -C "$source_copy"
fi

echo "Building the package in $work (log: out/package-build.log)"
mkdir -p "$root/out"
if ! (cd "$source_copy" && dpkg-buildpackage -b -us -uc -j"$(nproc)") >"$root/out/package-build.log" 2>&1; then
  tail -n 30 "$root/out/package-build.log" >&2
  fail "dpkg-buildpackage failed; the whole log is in out/package-build.log."
fi

deb=$(find "$work" -maxdepth 1 -name "quorrin_${version}_*.deb" -print -quit)
[ -n "$deb" ] || fail "dpkg-buildpackage made no quorrin_${version}_*.deb; see out/package-build.log."
cp "$deb" "$root/out/"
deb=$root/out/$(basename "$deb")

echo
echo "== $deb: $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends Recommends
echo
echo "== Contents"
dpkg-deb --contents "$deb" | awk '{ print $6 }'

echo
echo "== Hardening of the programs"
unpacked=$work/unpacked
dpkg-deb --extract "$deb" "$unpacked"
if command -v hardening-check >/dev/null 2>&1; then
  hardening-check "$unpacked"/usr/bin/*
else
  echo "(hardening-check not installed: it comes with devscripts)"
fi

echo
echo "== lintian"
lintian --fail-on error --display-info "$deb" && echo "lintian: no errors"
