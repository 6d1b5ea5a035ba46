# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs under Wine
# (scripts/windows-e2e.sh, bench/startup-windows.sh; scripts/windows-test.sh
# for need_tools alone):
#
# need_tools "TOOL..." WHY ADVICE...: fails (status 1) on the first of the
# TOOLs that is not installed, saying "TOOL is not installed here, and WHY:
# ADVICE" (the ADVICE words joined by spaces, as in the callers' fail).
#
# make_wine_work NAME: makes the work folder $work (NAME.XXXXXX in TMPDIR) and
# an EXIT trap that ends what runs in its prefix, and the Xvfb below when it
# still runs, removes the folder and exits with the script's status. The caller
# turns INT and TERM into an exit, for the trap to run then too.
#
# prepare_wine_prefix LABEL, after make_wine_work, makes the Wine prefix
# $work/prefix as the programs' tests and benchmarks want it, saying "LABEL:
# preparing a Wine prefix"; when a step fails, it shows their output (kept in
# $work/prepare.log) and fails. Wine's X11 driver is unmanaged, so Wine draws
# the frame as Windows does; under a Wine older than 9 (Debian 12's 8), which
# reads faces only from the prefix, Wine's own faces are copied into its
# windows/Fonts. wineboot shows windows while it works, so it runs on a display
# of its own, which Xvfb picks and names on descriptor 3: a Debian tree shares
# the machine's abstract X sockets, so its own /tmp/.X11-unix does not tell
# which numbers are taken.
#
# The caller's `xvfb` holds that Xvfb's process id while it runs, for the
# clean-up to end it when the preparing is cut short. WINEDEBUG and
# WINEDLLOVERRIDES are exported for what runs afterwards too.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

need_tools() {
  local tools=$1 why=$2 tool
  shift 2
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || {
      echo "error: $tool is not installed here, and $why: $*" >&2
      return 1
    }
  done
}

make_wine_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || {
    echo "error: could not make a folder in ${TMPDIR:-/tmp}; free space there or set TMPDIR to another folder." >&2
    return 1
  }
  xvfb=
  trap wine_work_cleanup EXIT
}

# A step that finds nothing to end does not cut the clean-up short, under
# set -e either.
wine_work_cleanup() {
  local status=$?
  trap - EXIT
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf -- "$work"
  exit "$status"
}

prepare_wine_prefix() {
  echo "$1: preparing a Wine prefix ($(wine --version))"
  wine_prefix_steps >"$work/prepare.log" 2>&1 && return
  cat "$work/prepare.log" >&2
  echo "error: preparing Wine's prefix failed; the messages above say why." >&2
  return 1
}

wine_prefix_steps() {
  local number= version
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    read -r number <"$work/display" 2>/dev/null && [ -n "$number" ] && break
    sleep 0.1
  done
  [ -n "$number" ] || { echo "error: Xvfb named no display within 10 s to prepare Wine's prefix on." >&2; return 1; }
  DISPLAY=:$number WINEPREFIX=$work/prefix WINEARCH=win64 wineboot -i &&
    DISPLAY=:$number WINEPREFIX=$work/prefix \
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null || return 1
  version=$(wine --version | sed -n 's/^wine-\([0-9]*\).*/\1/p')
  if [ -n "$version" ] && ((version < 9)) && [ -d /usr/share/wine/fonts ]; then
    cp /usr/share/wine/fonts/* "$work/prefix/drive_c/windows/Fonts/" || return 1
  fi
  WINEPREFIX=$work/prefix wineserver -w
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=
}
