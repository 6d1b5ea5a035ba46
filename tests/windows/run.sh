#!/usr/bin/env bash
# Runs the Windows programs' tests under Wine: the unit tests and the
# end-to-end tests (test_wine.py) of each architecture built by
# `scripts/build.sh windows`, in a Debian tree of Wine's own, made with
# debootstrap on first use (Wine with its 32-bit part, fonts-wine, Xvfb,
# openbox, xdotool, ImageMagick), so that this machine gets no foreign
# architecture added to its apt.
#
#   tests/windows/run.sh                   both architectures
#   tests/windows/run.sh x86_64            one of them (i686, x86_64)
#   WINE_TREE=/var/tmp/wine tests/windows/run.sh   where the tree is (default
#                                          /var/tmp/quorrin-wine-<suite>; kept
#                                          between runs, outside the project)
#   WINE_TREE_SUITE=trixie ...             Debian 13's Wine 10 instead of 12's Wine 8
#
# The project is mounted into the tree for the run, with /proc, /sys and
# /dev; on every way out what still runs in the tree is ended and everything
# mounted is unmounted. Screenshots: build-windows/<arch>/screenshots/.
# An installer in out/ (scripts/package.sh windows) is tested too.
# Needs root (debootstrap, chroot, mount).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=${WINE_TREE_SUITE:-bookworm}
tree=${WINE_TREE:-/var/tmp/quorrin-wine-$suite}
builds=${BUILD_WINDOWS_DIR:-$root/build-windows}
archs=("$@")
((${#archs[@]})) || archs=(i686 x86_64)

fail() {
  echo "error: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "the Wine tree needs root for debootstrap, chroot and mount; run it as root (sudo $0)."
case "$(realpath -m "$tree")/" in "$root"/*) fail "the Wine tree must lie outside the project ($root); set WINE_TREE." ;; esac
for arch in "${archs[@]}"; do
  case $arch in i686 | x86_64) ;; *) fail "unknown architecture '$arch'; name i686 or x86_64." ;; esac
  [ -f "$builds/$arch/Quorrin.exe" ] && [ -f "$builds/$arch/win32_rules_tests.exe" ] ||
    fail "no tests built in $builds/$arch; run scripts/build.sh windows first."
done

mounted=()
# The processes whose root is the tree, one number a line.
tree_processes() {
  local p
  for p in /proc/[0-9]*; do
    if [ "$p/root" -ef "$tree" ] && [ "${p#/proc/}" != "$$" ]; then echo "${p#/proc/}"; fi
  done
}
cleanup() {
  local status=$? pids i
  pids=$(tree_processes)
  if [ -n "$pids" ]; then
    kill $pids 2>/dev/null || true
    sleep 1
    pids=$(tree_processes)
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" 2>/dev/null || true
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_in_tree() { # mount_in_tree <what> <where in the tree> [bind]
  mkdir -p "$tree$2"
  if [ "${3:-}" = bind ]; then
    mount --rbind "$1" "$tree$2"
    mount --make-rslave "$tree$2"
  else
    mount -t "$1" "$1" "$tree$2"
  fi
  mounted+=("$tree$2")
}

if [ ! -f "$tree/.quorrin-wine-ready" ]; then
  "$root/scripts/deps.sh" debian13
  if [ ! -x "$tree/bin/bash" ]; then
    echo "Making the Wine tree in $tree (Debian $suite) ..."
    debootstrap --variant=minbase "$suite" "$tree" "${WINE_TREE_MIRROR:-http://deb.debian.org/debian}" >"$tree.log" 2>&1 ||
      fail "debootstrap could not make $tree; its log is $tree.log."
  fi
  mount_in_tree proc /proc
  mount_in_tree /sys /sys bind
  mount_in_tree /dev /dev bind
  cp /etc/resolv.conf "$tree/etc/resolv.conf" 2>/dev/null || true
  # Wine's 32-bit part comes from i386, added in the tree only. Wine 8 draws
  # title-bar buttons as letters without fonts-wine, which it only
  # recommends; fonts-liberation brings the stand-in for a face Windows lacks.
  chroot "$tree" /bin/bash -c 'set -e
    dpkg --add-architecture i386
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends wine wine32:i386 wine64 \
      fonts-wine fonts-liberation xvfb xauth openbox xdotool x11-utils imagemagick python3 procps' >>"$tree.log" 2>&1 ||
    fail "installing Wine in $tree failed; the log is $tree.log."
  # A prepared prefix the tests copy: Wine's X11 driver unmanaged, so that
  # Wine draws the frame as Windows does, and the faces in windows/Fonts,
  # which Debian 12's Wine 8 reads (it ignores /usr/share/wine/fonts).
  chroot "$tree" /bin/bash -c 'set -e
    export WINEPREFIX=/root/prefix64 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    Xvfb :99 -screen 0 1024x768x24 -nolisten tcp & xvfb=$!
    export DISPLAY=:99
    wineboot -i
    wine reg add "HKCU\Software\Wine\X11 Driver" /v Managed /t REG_SZ /d N /f
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    wineserver -w
    kill $xvfb' >>"$tree.log" 2>&1 || fail "preparing Wine's prefix in $tree failed; the log is $tree.log."
  touch "$tree/.quorrin-wine-ready"
else
  mount_in_tree proc /proc
  mount_in_tree /sys /sys bind
  mount_in_tree /dev /dev bind
fi
mount_in_tree "$root" /work/project bind
if [ "$builds" != "$root/build-windows" ]; then mount_in_tree "$builds" /work/project/build-windows bind; fi

status=0
for arch in "${archs[@]}"; do
  echo "== $arch: unit tests"
  chroot "$tree" /bin/bash -c "export WINEPREFIX=/root/prefix64 WINEDEBUG=-all
    wine /work/project/build-windows/$arch/win32_rules_tests.exe" || status=1
  echo "== $arch: end-to-end tests under Wine"
  chroot "$tree" /bin/bash -c "cd /work/project/tests/windows &&
    WINDOWS_BUILD=/work/project/build-windows/$arch python3 -m unittest -v test_wine" || status=1
done
# The installer, when scripts/package.sh windows has made one.
setup=$(cd "$root" && ls out/Quorrin-*-setup.exe 2>/dev/null | head -n 1 || true)
if [ -n "$setup" ] && [ -f "$builds/x86_64/probe.exe" ]; then
  echo "== the installer under Wine"
  chroot "$tree" /bin/bash -c "cd /work/project/tests/windows &&
    INSTALLER=/work/project/$setup WINDOWS_BUILD=/work/project/build-windows/x86_64 python3 -m unittest -v test_installer" ||
    status=1
fi
exit $status
