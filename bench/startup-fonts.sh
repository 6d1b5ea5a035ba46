#!/usr/bin/env bash
# Fetches the large font set that bench/startup.sh measures with besides the few
# faces the programs need: Debian's full Noto packages, the faces a desktop
# installs (some 2500). Downloads the packages with apt-get download and unpacks
# them into build-startup/fonts/noto/ (dpkg -x): nothing is installed on the
# system, whose fonts the tests depend on. bench/startup.sh points the programs
# at them with a fontconfig configuration of its own. Needs about 1 GB of disk.
#
#   bench/startup-fonts.sh          # then: bench/startup.sh
#
# Settings (environment): STARTUP_BUILD_DIR (build-startup/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STARTUP_BUILD_DIR:-$root/build-startup}
target=$build/fonts/noto
packages=(fonts-noto-core fonts-noto-extra fonts-noto-ui-core fonts-noto-ui-extra fonts-noto-mono
  fonts-noto-cjk fonts-noto-cjk-extra fonts-noto-color-emoji)

for tool in apt-get dpkg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool is missing; this script fetches Debian's packages and needs Debian's tools" >&2
    exit 1
  fi
done

download=$build/fonts/packages
mkdir -p "$download"
# apt-get download writes into the current folder; as root its sandbox user
# must be able to write there too, or it only warns and downloads as root.
if ! (cd "$download" && apt-get download "${packages[@]}"); then
  echo "error: apt-get download could not fetch ${packages[*]}; run 'apt-get update' (as root) and try again" >&2
  exit 1
fi
rm -rf "$target.partial"
mkdir -p "$target.partial"
for package in "${packages[@]}"; do
  deb=("$download/${package}"_*.deb)
  dpkg -x "${deb[0]}" "$target.partial"
done
rm -rf "$target"
mv "$target.partial" "$target"
rm -rf "$download"
count=$(find "$target" -name '*.tt[fc]' -o -name '*.otf' -o -name '*.otc' | wc -l)
echo "$count font files in $target; bench/startup.sh now measures with them too"
