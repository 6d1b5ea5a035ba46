#!/usr/bin/env bash
# Runs the project on a fresh Debian 13 ("trixie") system from a Debian 12 (or
# any Debian) machine: makes a new minimal Debian 13 tree with debootstrap, from
# the Debian mirror this machine's apt sources name, copies the project's files
# into it and runs, as root inside it, what a new user and CI would: the format
# check, ./test and the package check. Every mount is undone and the tree removed on every way
# out (success, failure, Ctrl+C), so each run starts from nothing.
#
#   scripts/debian13.sh                     the format check, ./test, scripts/package.sh
#   scripts/debian13.sh ./run               any other command, run in the tree's copy
#   DEBIAN13_DIR=/var/tmp/d13 scripts/debian13.sh   where to make the tree (default:
#                                           a new folder under /var/tmp; must not exist)
#   DEBIAN13_MIRROR=http://... scripts/debian13.sh  another mirror than the apt sources'
#
# Needs root (debootstrap, chroot and mount do) and debootstrap, which
# scripts/deps.sh debian13 installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "error: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "the Debian 13 stage needs root for debootstrap, chroot and mount; run it as root (sudo $0)."
"$root/scripts/deps.sh" debian13

# The first Debian archive named in the apt sources (deb822 .sources files or
# one-line .list files), leaving out the security archive.
mirror_from_apt_sources() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list)
  local existing=()
  for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  ((${#existing[@]})) || return 0
  # A file of one format has no line of the other, and grep finding nothing is
  # no error here: an empty answer is what the caller checks.
  {
    grep -hE '^[[:space:]]*URIs:' "${existing[@]}" 2>/dev/null | sed -E 's/^[[:space:]]*URIs:[[:space:]]*//' | tr ' ' '\n'
    grep -hE '^[[:space:]]*deb[[:space:]]' "${existing[@]}" 2>/dev/null |
      sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/'
  } | grep -E '^https?://' | grep -E '/debian/?$' | grep -v -- '-security' | head -n 1 || true
}
mirror=${DEBIAN13_MIRROR:-$(mirror_from_apt_sources)}
[ -n "$mirror" ] ||
  fail "found no Debian mirror in /etc/apt/sources.list or /etc/apt/sources.list.d/; name one with DEBIAN13_MIRROR=http://<mirror>/debian."

tree=${DEBIAN13_DIR:-}
if [ -z "$tree" ]; then
  mkdir -p /var/tmp
  tree=$(mktemp -d /var/tmp/debian13.XXXXXX)
  # The tree's root is the system's /: every user must be able to enter it (the
  # Wayland test runs its compositor as an unprivileged user).
  chmod 755 "$tree"
else
  [ ! -e "$tree" ] || fail "$tree exists already; the stage makes a fresh tree each run. Remove it or name another DEBIAN13_DIR."
  mkdir -p "$tree"
fi

mounted=()
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # Undo the mounts in reverse order, then remove the tree, but only once
  # nothing is mounted under it any more.
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null ||
      echo "warning: could not unmount ${mounted[i]}" >&2
  done
  rm -f "$tree.debootstrap.log" "$tree.packages.log"
  if grep -q " $tree/" /proc/mounts; then
    echo "warning: something is still mounted under $tree; it is left in place" >&2
  else
    rm -rf "$tree"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_in() { # mount_in <target inside the tree> <mount arguments...>
  local target=$tree$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

echo "Debian 13: making a minimal system in $tree from $mirror"
start=$SECONDS
if ! debootstrap --variant=minbase --include=ca-certificates,sudo,git trixie "$tree" "$mirror" \
  >"$tree.debootstrap.log" 2>&1; then
  tail -n 20 "$tree.debootstrap.log" >&2
  rm -f "$tree.debootstrap.log"
  fail "debootstrap could not make a Debian 13 system from $mirror (its last lines are above)."
fi
rm -f "$tree.debootstrap.log"
echo "Debian 13: system made in $((SECONDS - start)) s"

mount_in /proc -t proc proc
mount_in /sys -t sysfs sys
mount_in /dev --bind /dev
# What is mounted below the tree's /dev (its own pseudo-terminals and shared
# memory) stays there and never shows up in this machine's /dev.
mount --make-rslave "$tree/dev"
mount_in /dev/pts -t devpts -o newinstance,ptmxmode=0666 devpts
mount_in /dev/shm -t tmpfs -o mode=1777 shm
mount_in /tmp -t tmpfs -o mode=1777 tmp
mount_in /run -t tmpfs -o mode=755 run
cp /etc/resolv.conf "$tree/etc/resolv.conf" 2>/dev/null || true

# The project's files as git knows them (tracked and new, not ignored), so no
# build tree of this machine comes along.
project=/root/quorrin
mkdir -p "$tree$project"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$tree$project"
else
  tar -C "$root" --exclude='./build*' --exclude=./out -cf - . | tar -xf - -C "$tree$project"
fi

in_tree() {
  chroot "$tree" env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd "$0" && "$@"' "$project" "$@"
}

# The packages the commands below need, installed before anything is built.
start=$SECONDS
in_tree scripts/deps.sh format >"$tree.packages.log" 2>&1 || {
  tail -n 30 "$tree.packages.log" >&2
  rm -f "$tree.packages.log"
  fail "the packages could not be installed on Debian 13 (the last lines of apt are above)."
}
rm -f "$tree.packages.log"
echo "Debian 13: packages installed in $((SECONDS - start)) s"

if (($#)); then
  in_tree "$@"
else
  failed=()
  # The format check first: it must give the same verdict with this clang-format.
  in_tree scripts/format.sh || failed+=(format)
  start=$SECONDS
  in_tree ./test || failed+=(tests)
  echo "Debian 13: ./test took $((SECONDS - start)) s"
  start=$SECONDS
  in_tree scripts/package.sh || failed+=(package)
  echo "Debian 13: the package stage took $((SECONDS - start)) s"
  if ((${#failed[@]})); then
    echo "Debian 13: FAILED: ${failed[*]}" >&2
    exit 1
  fi
  echo "Debian 13: the format check, ./test and the package stage passed."
fi
