#!/usr/bin/env bash
# Builds the Debian package of the two programs with Debian's own tooling
# (debhelper: hardening flags, shared-library dependencies, stripping,
# changelog, md5sums) from a clean copy of the source tree, copies it to out/,
# and checks it: contents, dependencies, hardening, lintian (no errors, no
# warnings). Exits non-zero, saying what is wrong, when a check fails.
#
#   scripts/package.sh            the Debian package
#   scripts/package.sh windows    the Windows zips and installer (scripts/package-windows.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = windows ]; then
  exec "$root/scripts/package-windows.sh"
fi

fail() {
  echo "error: $*" >&2
  exit 1
}

"$root/scripts/deps.sh" build programs package

# One version: the project's, which the newest changelog entry must carry.
version=$(sed -n 's/^project(Quorrin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "could not read the project version from $root/CMakeLists.txt (project(Quorrin VERSION x.y ...))."
changelog_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog's newest entry is $changelog_version but the project version is $version. Add an entry for $version at the top of debian/changelog (dch -v $version does)."

# The package's copyright file carries the license text of LICENSE
# (the paragraph after the second "License: MIT" line, indented, "." for
# blank lines), word for word.
diff -q <(sed -n '5,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /') \
  <(awk 'body { print } /^License: MIT$/ && ++seen == 2 { body = 1 }' "$root/debian/copyright") >/dev/null ||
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

problems=()

echo
echo "== $deb: $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends Recommends
depends=$(dpkg-deb --field "$deb" Depends)
# Debian 13 renamed some libraries for the 64-bit time_t transition
# (libqt6core6t64): either name is the same library.
for needed in fonts-liberation libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  grep -qE "(^|, )$needed(t64)?( |,|$)" <<<"$depends" || problems+=("Depends lacks $needed (or ${needed}t64)")
done
# Qt's own texts (context menus, standard buttons) in the desktop's language.
recommends=$(dpkg-deb --field "$deb" Recommends)
grep -qE "(^|, )qt6-translations-l10n( |,|$)" <<<"$recommends" || problems+=("Recommends lacks qt6-translations-l10n")
# Qt's Wayland platform, for a native window in a Wayland session.
grep -qE "(^|, )qt6-wayland( |,|$)" <<<"$recommends" || problems+=("Recommends lacks qt6-wayland")

echo
echo "== Contents"
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||')
echo "$contents"
expected=(usr/bin/Mabble usr/bin/Quorrin usr/share/doc/quorrin/copyright usr/share/doc/quorrin/changelog.gz)
for program in Quorrin Mabble; do
  id=io.github.quorrin.$program
  expected+=("usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/man/man1/$program.1.gz" "usr/share/icons/hicolor/scalable/apps/$id.svg")
  for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png")
  done
done
unexpected=$(comm -3 <(printf '%s\n' "${expected[@]}" | sort) <(sort <<<"$contents"))
[ -z "$unexpected" ] || problems+=("the contents differ from the expected list (left: missing, right: extra):
$unexpected")

echo
echo "== Hardening of the programs"
unpacked=$work/unpacked
dpkg-deb --extract "$deb" "$unpacked"
# What Debian's hardening flags leave in a binary, read with readelf.
# check <binary> <feature> <pattern> <readelf output>
check() {
  if grep -qE -- "$3" <<<"$4"; then
    report+=("$2: yes")
  else
    report+=("$2: NO")
    problems+=("$(basename "$1") lacks $2")
  fi
}
for binary in "$unpacked"/usr/bin/*; do
  report=()
  dynamic=$(readelf --dynamic "$binary")
  symbols=$(readelf --dyn-syms --wide "$binary")
  check "$binary" "position independent executable" "FLAGS_1.*PIE" "$dynamic"
  check "$binary" "stack protector" "__stack_chk_fail" "$symbols"
  check "$binary" "fortify source" " __[a-z0-9_]+_chk(@| |$)" "$symbols"
  check "$binary" "read-only relocations" "GNU_RELRO" "$(readelf --program-headers --wide "$binary")"
  check "$binary" "immediate binding" "BIND_NOW|FLAGS_1.* NOW" "$dynamic"
  echo "$(basename "$binary"): $(printf '%s, ' "${report[@]}" | sed 's/, $//')"
done

echo
echo "== AppStream metadata"
# The findings of the validation lintian runs too, each allowed by name or a
# problem. AppStream 1.0 (Debian 13) asks every component for a homepage, which
# the project does not have; AppStream 0.16 (Debian 12) does not yet know the
# <developer> element that 1.0 asks for, and only notes it.
allowed_appstream=("url-homepage-missing" "unknown-tag developer")
# validate-tree exits non-zero whenever it reports something; the findings decide.
report=$(appstreamcli validate-tree --format=yaml --no-net "$unpacked" || true)
findings=$(awk '/^- tag: / { if (tag != "" && severity != "pedantic") print tag (hint != "" ? " " hint : "")
                             tag = $3; severity = ""; hint = ""; next }
               /^  severity: / { severity = $2 }
               /^  hint: / { hint = $2 }
               END { if (tag != "" && severity != "pedantic") print tag (hint != "" ? " " hint : "") }' <<<"$report")
allowed_found=0
while IFS= read -r finding; do
  [ -n "$finding" ] || continue
  allowed=no
  for a in "${allowed_appstream[@]}"; do [ "$finding" = "$a" ] && allowed=yes; done
  echo "appstreamcli: $finding ($([ $allowed = yes ] && echo allowed || echo NOT allowed))"
  if [ $allowed = yes ]; then allowed_found=1; else problems+=("appstreamcli validate-tree reports $finding"); fi
done <<<"$findings"

echo
echo "== lintian"
# lintian warns when it runs as root, as here under CI; that is no finding.
lintian_options=(--fail-on error,warning --display-info)
# lintian 2.117 on fails the package on any AppStream finding above the pedantic
# level, allowed or not; the check above has read them one by one.
if ((allowed_found)) && lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
  lintian_options+=(--suppress-tags appstream-metadata-validation-failed)
fi
if lintian "${lintian_options[@]}" "$deb" 2> >(grep -v 'running with root privileges' >&2); then
  echo "lintian: no errors, no warnings"
else
  problems+=("lintian reported errors or warnings (above)")
fi

if ((${#problems[@]})); then
  printf 'error: %s\n' "${problems[@]}" >&2
  echo "The package is in $deb; fix the problems above and run scripts/package.sh again." >&2
  exit 1
fi
echo
echo "Package: $deb"
