#!/usr/bin/env bash
# Runs the project on a fresh Debian system of its own, made from any Debian
# machine: makes a new minimal tree of the named release with debootstrap, from
# the Debian mirror this machine's apt sources name, copies the project's files
# into it, installs the packages its commands need there and runs them, as root
# inside it. Each run starts from nothing, and on every way out (success,
# failure, Ctrl+C, SIGTERM) whatever still runs in the tree is ended,
# everything mounted under it is unmounted and the tree removed. Nothing is
# installed on this machine but debootstrap, and nothing of this machine's apt
# (its architectures, its sources) changes: what a stage needs is installed in
# its tree alone.
#
# The stages call it with what they are (scripts/debian13.sh, the Debian 13
# stage; scripts/windows.sh, the Windows stage under Wine):
#
#   scripts/debian-tree.sh --label LABEL --system SYSTEM --suite SUITE --settings PREFIX \
#     --setup 'COMMAND LINE' --step NAME='COMMAND LINE'... [-- COMMAND...]
#
#   --label     how its lines start ("Debian 13: ...") and the tree's folder name
#   --system    the system named in its messages ("the Debian 13 system")
#   --suite     the release debootstrap makes (trixie)
#   --settings  the prefix of the variables below (DEBIAN13: DEBIAN13_DIR, ...)
#   --setup     what bash runs in the tree before the steps (installing packages)
#   --step      a command run in the tree's copy of the project, named for the
#               last line; the steps run in turn, every one even after a failure
#   -- COMMAND  instead of the steps: that one command
#
# The settings, each named with its prefix (PREFIX_DIR, ...):
#   _DIR=/var/tmp/d13     where to make the tree (default: a new folder under
#                         /var/tmp; must not exist and must be outside the project)
#   _MIRROR=http://...    another mirror than the apt sources'
# and, for tests of this script (tests/scripts/), two replacements:
#   _DEBOOTSTRAP=PROGRAM  called with debootstrap's arguments instead of
#                         debootstrap, which is then not installed
#   _SETUP='COMMAND LINE' instead of --setup; empty: nothing
#
# Every step that can take long (debootstrap, the copy, each command in the
# tree) runs in a PID namespace of its own, in the background: a signal is acted
# on at once, and ending the namespace's first process ends every process in
# it, including those that left their parent. Each command in the tree also gets
# a mount namespace and a /proc of its own, so its process numbers are the ones
# its /proc shows.
#
# Needs root (debootstrap, chroot, mount and unshare do) and debootstrap, which
# scripts/deps.sh debian13 installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "error: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 --label LABEL --system SYSTEM --suite SUITE --settings PREFIX [--setup 'COMMAND LINE']" \
    "[--step NAME='COMMAND LINE']... [-- COMMAND...]" >&2
  exit 2
}
label= system= suite= settings= setup_default= steps=()
while (($#)); do
  case $1 in
    --label | --system | --suite | --settings | --setup | --step)
      (($# >= 2)) || usage
      case $1 in
        --label) label=$2 ;;
        --system) system=$2 ;;
        --suite) suite=$2 ;;
        --settings) settings=$2 ;;
        --setup) setup_default=$2 ;;
        --step)
          [[ $2 == ?*=?* ]] || usage
          steps+=("$2")
          ;;
      esac
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *) usage ;;
  esac
done
[ -n "$label" ] && [ -n "$system" ] && [ -n "$suite" ] && [[ $settings =~ ^[A-Z][A-Z0-9_]*$ ]] || usage
(($# || ${#steps[@]})) || usage
# setting NAME: the value of PREFIX_NAME, empty if unset; is_set NAME: whether it is set.
setting() {
  local name=${settings}_$1
  printf '%s' "${!name:-}"
}
is_set() {
  local name=${settings}_$1
  [ -n "${!name+set}" ]
}
# The tree's folder name: the label's letters and digits, in lower case ("debian13").
folder_name=$(tr -cd '[:alnum:]' <<<"$label" | tr '[:upper:]' '[:lower:]')

[ "$(id -u)" -eq 0 ] || fail "the $label stage needs root for debootstrap, chroot and mount; run it as root (sudo $0)."
debootstrap=$(setting DEBOOTSTRAP)
if [ -z "$debootstrap" ]; then
  "$root/scripts/deps.sh" debian13
  debootstrap=debootstrap
fi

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
mirror=$(setting MIRROR)
mirror=${mirror:-$(mirror_from_apt_sources)}
[ -n "$mirror" ] ||
  fail "found no Debian mirror in /etc/apt/sources.list or /etc/apt/sources.list.d/; name one with ${settings}_MIRROR=http://<mirror>/debian."

# The tree, once this script has made it, by its one canonical path (no
# symbolic link, no "." or "..", no trailing slash): the mounts, the check of
# what is mounted under it and its removal all use this spelling.
tree=
step="preparing"
job= # the unshare process of the step running in the background, if any

# The processes whose root or working folder is in the tree, one number a line.
tree_processes() {
  local link path p
  {
    # The link last: all that follows the first tab is the link, tabs and all.
    find /proc/[0-9]*/root /proc/[0-9]*/cwd -maxdepth 0 -printf '%p\t%l\n' 2>/dev/null |
      while IFS=$'\t' read -r path link; do
        case $link in "$tree" | "$tree"/*)
          path=${path#/proc/}
          echo "${path%%/*}"
          ;;
        esac
      done
    # The root of a process in a mount namespace of its own may show as a path
    # this one cannot reach; it is the same folder all the same.
    for p in /proc/[0-9]*; do
      if [ "$p/root" -ef "$tree" ]; then echo "${p#/proc/}"; fi
    done
  } | grep -vx "$$" | sort -u
}

# A path as /proc/self/mountinfo writes it, decoded: the kernel writes a space,
# tab, newline or backslash as a backslash and exactly three octal digits
# (\040, \011, \012, \134), and any other character as itself. (printf %b
# would not do: it reads \0 and up to three more digits, so "\0401", a space
# and a 1, became one character, and it leaves \134 as it is.)
decode_mount_path() { # decode_mount_path <field> <variable to set>
  local rest=$1 decoded='' char
  while [[ $rest == *\\* ]]; do
    decoded+=${rest%%\\*}
    rest=${rest#*\\}
    if [[ $rest =~ ^[0-7]{3} ]]; then
      # shellcheck disable=SC2059 # the escape is the format, to be decoded
      printf -v char "\\${rest:0:3}"
      decoded+=$char
      rest=${rest:3}
    else
      decoded+=\\
    fi
  done
  printf -v "$2" '%s' "$decoded$rest"
}

# The mount points at or under the tree, deepest first, whoever mounted them
# (debootstrap killed half-way leaves its own), as this process sees them.
mounts_under_tree() {
  local _id _parent _device _root field target _rest
  while read -r _id _parent _device _root field _rest; do
    decode_mount_path "$field" target
    case $target in "$tree" | "$tree"/*) printf '%s\n' "$target" ;; esac
  done </proc/self/mountinfo | LC_ALL=C sort -r
}

# Whether process $1 has ended (gone, or a zombie no one has collected yet).
ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# all_ended <process number...>: whether they have all ended and nothing runs
# in the tree any more.
all_ended() {
  local p
  for p; do
    ended "$p" || return 1
  done
  [ -z "$(tree_processes)" ]
}

# Ends the step running in the background: unshare --kill-child hands its child,
# the first process of the step's PID namespace, a SIGKILL when unshare ends;
# that child is killed here too, and the kernel ends every other process of the
# namespace before the first one is done ending. Then waits (up to 5 s) until
# that has happened and no process has its root or working folder in the tree.
stop_job() {
  local children=() i p
  if [ -n "$job" ]; then
    read -ra children 2>/dev/null <"/proc/$job/task/$job/children" || true
    kill -KILL "${children[@]}" "$job" 2>/dev/null || true
    wait "$job" 2>/dev/null || true
    job=
  fi
  for ((i = 0; i < 50; i++)); do
    all_ended "${children[@]}" && return 0
    sleep 0.1
  done
  for p in "${children[@]}"; do
    ended "$p" || echo "warning: process $p, which ran the interrupted step, has not ended" >&2
  done
  for p in $(tree_processes); do
    echo "warning: process $p ($(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)) still runs in $tree" >&2
  done
}

cleanup() {
  local status=$?
  trap - EXIT
  # A second Ctrl+C or SIGTERM does not cut the cleanup short.
  trap '' INT TERM HUP
  # The script's own output, not a log a step's output went to.
  exec >&4 2>&3
  if [ -z "$tree" ]; then
    exit "$status"
  fi
  stop_job
  # Deepest first, so that each mount point is free when its turn comes; a
  # second pass for what a first one could only uncover (mounts stacked on
  # one point).
  local target
  for _ in 1 2; do
    while IFS= read -r target; do
      [ -n "$target" ] || continue
      umount -- "$target" 2>/dev/null && continue
      # Still in use by something that did not start here: detached, it
      # stays out of the removal's way.
      if umount -l -- "$target" 2>/dev/null; then
        echo "warning: $target was in use; detached it (umount -l) instead" >&2
      fi
    done <<<"$(mounts_under_tree)"
  done
  rm -f -- "$tree.debootstrap.log" "$tree.packages.log"
  local left
  left=$(mounts_under_tree)
  if [ -n "$left" ]; then
    echo "error: still mounted under $tree, so the tree is left in place: $(echo "$left" | paste -sd ' ')." \
      "Unmount them (umount -R $tree) and remove the tree (rm -rf --one-file-system $tree)." >&2
    ((status)) || status=1
  elif ! rm -rf --one-file-system -- "$tree"; then
    echo "error: could not remove all of $tree (rm's messages above say what stayed); remove it with" \
      "rm -rf --one-file-system $tree once nothing uses it." >&2
    ((status)) || status=1
  fi
  exit "$status"
}

on_signal() { # on_signal <signal name> <exit status>
  trap '' INT TERM HUP
  exec >&4 2>&3
  echo "$label: stopped by $1 while $step; ending what runs in the tree, unmounting and removing it" >&2
  exit "$2"
}
# The script's output and errors, for the messages of the cleanup, which may
# run while a step's output goes to a log.
exec 3>&2 4>&1
trap cleanup EXIT
trap 'on_signal SIGINT 130' INT
trap 'on_signal SIGTERM 143' TERM
trap 'on_signal SIGHUP 129' HUP

# Whether folder $1, which need not exist, is the project's folder or inside it,
# however either is spelled (symbolic links, bind mounts): the tree must not
# be, as the project's files, new ones included, are copied into the tree.
inside_project() {
  local folder=$1
  while :; do
    [ "$folder" -ef "$root" ] && return 0
    [ "$folder" != / ] || return 1
    folder=$(dirname -- "$folder")
  done
}

wanted=$(setting DIR)
if [ -z "$wanted" ]; then
  parent=$(realpath -m /var/tmp)
  if inside_project "$parent"; then
    fail "the project ($root) holds $parent, where the $label tree would be made and then copied into itself with the project's files; name a folder outside the project with ${settings}_DIR=/path/to/new/folder."
  fi
  mkdir -p "$parent"
  tree=$(mktemp -d "$parent/$folder_name.XXXXXX")
  # The tree's root is the system's /: every user must be able to enter it (the
  # Wayland test runs its compositor as an unprivileged user).
  chmod 755 "$tree"
else
  given=$wanted
  wanted=$(realpath -m -- "$given")
  [ "$wanted" != / ] || fail "${settings}_DIR names /; name a new folder for the $label tree."
  case $wanted in *$'\n'*) fail "${settings}_DIR has a line break in it; name a folder without one." ;; esac
  if inside_project "$wanted"; then
    fail "${settings}_DIR ($wanted) is inside the project ($root), whose files are copied into the tree: the tree would be copied into itself, the system's /sys mounted in it included. Name a folder outside the project (${settings}_DIR=/var/tmp/$folder_name), or leave ${settings}_DIR unset for a new folder under /var/tmp."
  fi
  if [ -e "$wanted" ] || [ -L "$wanted" ]; then
    fail "$given exists already; the stage makes a fresh tree each run. Remove it or name another ${settings}_DIR."
  fi
  mkdir -p -- "$(dirname -- "$wanted")"
  mkdir -- "$wanted"
  tree=$wanted
fi
tree=$(realpath -e -- "$tree")

# run_job [unshare options...] -- command...: runs the command in a PID
# namespace of its own, in the background (bash runs a trap only once the
# command in the foreground has ended, but interrupts a wait), with this
# script's standard input. bash starts a command in the background with SIGINT
# and SIGQUIT ignored, and a program cannot undo that for signals ignored when
# it started (a bash script in the tree could not trap Ctrl+C): env gives them
# back their default action.
run_job() {
  local options=()
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  env --default-signal=INT,QUIT unshare --pid --fork --kill-child "${options[@]}" "$@" <&0 3>&- 4>&- &
  job=$!
  local status=0
  wait "$job" || status=$?
  job=
  return "$status"
}

# "the tree now has 705 packages and 2.9 GB"
tree_figures() {
  local packages megabytes
  packages=$(chroot "$tree" dpkg-query -W -f '.\n' 2>/dev/null | wc -l || true)
  megabytes=$(du -sxm "$tree" 2>/dev/null | cut -f1 || true)
  if [ -z "$megabytes" ]; then
    echo "the tree now has $packages packages (du could not measure it)"
  elif ((megabytes >= 1024)); then
    echo "the tree now has $packages packages and $((megabytes / 1024)).$((megabytes % 1024 * 10 / 1024)) GB"
  else
    echo "the tree now has $packages packages and $megabytes MB"
  fi
}

step="making the $system system with $debootstrap"
echo "$label: making a minimal $system system in $tree from $mirror"
start=$SECONDS
# Its own mount namespace too: what it mounts in the tree (/proc, /sys) goes
# with it, however it ends.
if ! run_job --mount -- "$debootstrap" --variant=minbase --include=ca-certificates,sudo,git "$suite" "$tree" "$mirror" \
  >"$tree.debootstrap.log" 2>&1; then
  tail -n 20 "$tree.debootstrap.log" >&2
  rm -f "$tree.debootstrap.log"
  fail "debootstrap could not make a $system system from $mirror (its last lines are above)."
fi
rm -f "$tree.debootstrap.log"
echo "$label: system made in $((SECONDS - start)) s; $(tree_figures)"

step="mounting the system's file systems in the tree"
# The tree's root a mount point, as a system's / is: the commands run in it can
# then make mount namespaces of their own (unshare --mount needs / to be one).
# Private, so that nothing mounted under it reaches another mount.
mount --bind "$tree" "$tree"
mount --make-private "$tree"
mount_in() { # mount_in <target inside the tree> <mount arguments...>
  local target=$tree$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
}
# /proc is mounted by each command's own namespace (in_tree below).
mkdir -p "$tree/proc"
mount_in /sys -t sysfs sys
mount_in /dev --bind /dev
# What is mounted below the tree's /dev (its own pseudo-terminals and shared
# memory) stays there and never shows up in this machine's /dev.
mount --make-rslave "$tree/dev"
mount_in /dev/pts -t devpts -o newinstance,ptmxmode=0666 devpts
mount_in /dev/shm -t tmpfs -o mode=1777 shm
mount_in /tmp -t tmpfs -o mode=1777 tmp
mount_in /run -t tmpfs -o mode=755 run
mkdir -p "$tree/etc"
cp /etc/resolv.conf "$tree/etc/resolv.conf" 2>/dev/null || true

# The project's files as git knows them (tracked and new, not ignored), so no
# build tree of this machine comes along. A tracked file deleted from the disk
# is named and left out; the copy goes on. tar takes every path as it is
# (--no-unquote): by default it reads "\134" in a folder's name as a backslash.
project=/root/quorrin
step="copying the project into the tree"
echo "$label: copying the project into $tree$project"
mkdir -p "$tree$project"
# shellcheck disable=SC2016 # expanded by the bash that runs it
copy_project='
  set -o pipefail
  root=$1 target=$2
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    cd "$root" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d "" f; do
        if [ -e "$f" ] || [ -L "$f" ]; then
          printf "%s\0" "$f"
        else
          echo "warning: $f is tracked by git but missing from $root; the copy goes on without it (git checkout -- $f brings it back, git rm $f drops it)." >&2
        fi
      done | tar --no-unquote --null -T - --ignore-failed-read -cf - | tar --no-unquote -xf - -C "$target"
  else
    tar --no-unquote -C "$root" --exclude="./build*" --exclude=./out -cf - . | tar --no-unquote -xf - -C "$target"
  fi'
run_job -- bash -c "$copy_project" copy "$root" "$tree$project" ||
  fail "could not copy the project from $root into $tree$project (tar's or git's messages above say why); free space there or fix the file named."

# The namespace's first process is a bash that runs the command as its child
# (the "; exit" keeps it from becoming the command) and, as init does, collects
# the processes orphaned in the namespace.
in_tree() {
  # shellcheck disable=SC2016 # expanded by the bash in the tree
  run_job --mount-proc="$tree/proc" -- chroot "$tree" env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd "$0" && "$@"; exit' "$project" "$@"
}

# run_command <command...>: runs it in the tree's copy of the project, then
# says how long it took and what the tree has become.
run_command() {
  local start=$SECONDS status=0
  step="running $* in the tree"
  in_tree "$@" || status=$?
  step="measuring the tree"
  echo "$label: $* took $((SECONDS - start)) s; $(tree_figures)"
  return "$status"
}

# The packages the commands below need, installed before anything is built.
setup=$setup_default
if is_set SETUP; then setup=$(setting SETUP); fi
if [ -n "$setup" ]; then
  step="installing the packages in the tree ($setup)"
  start=$SECONDS
  in_tree bash -c "$setup" >"$tree.packages.log" 2>&1 || {
    tail -n 30 "$tree.packages.log" >&2
    rm -f "$tree.packages.log"
    fail "the packages could not be installed on $system ($setup failed; its last lines are above)."
  }
  rm -f "$tree.packages.log"
  echo "$label: packages installed in $((SECONDS - start)) s; $(tree_figures)"
fi

if (($#)); then
  run_command "$@"
else
  failed=() names=()
  for entry in "${steps[@]}"; do
    read -ra words <<<"${entry#*=}"
    names+=("${entry%%=*}")
    run_command "${words[@]}" || failed+=("${entry%%=*}")
  done
  if ((${#failed[@]})); then
    echo "$label: FAILED: ${failed[*]}" >&2
    exit 1
  fi
  echo "$label: every step passed on $system: ${names[*]}."
fi
