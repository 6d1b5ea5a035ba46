#!/usr/bin/env bash
# Runs the tests of the Windows builds under Wine: ctest in build-windows/i686
# and build-windows/x86_64 (scripts/build.sh windows-tests builds them), each
# test program through scripts/wine-gtest.sh, which fails a program that ran no
# test. Arguments go to both ctest runs.
#
#   scripts/windows-test.sh                 both architectures
#   scripts/windows-test.sh -R engine       arguments go to ctest
#   WINDOWS_BUILD_DIR=/tmp/bw scripts/windows-test.sh   the builds' parent folder
#                                           (default: build-windows/)
#
# One wineserver serves the whole run: started persistent (wineserver -p)
# before the first test, so that each program starts in a fraction of a
# second instead of a server's and a prefix's start-up each time, and stopped
# at the end with every Wine process of the run. The run has a Wine prefix of
# its own (a new folder, removed at the end), made before the tests start; no
# display is used (DISPLAY and WAYLAND_DISPLAY are unset for Wine) and Wine's
# debug channels are off (WINEDEBUG=-all).
#
# Installs nothing: it needs Wine with its 32-bit part (scripts/deps.sh wine,
# on a machine that has the i386 architecture), which the Windows stage
# installs in its own Debian tree (scripts/windows.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${WINDOWS_BUILD_DIR:-$root/build-windows}
architectures=(i686 x86_64)

fail() {
  echo "error: $*" >&2
  exit 1
}

# For need_tools alone: this run's prefix is made below, with no display.
. "$root/scripts/wine-prefix.sh"
need_tools "wine wineserver" "the Windows tests run under Wine" \
  "run them in the Windows stage's own Debian tree (scripts/windows.sh), or install Wine where the i386" \
  "architecture is added (dpkg --add-architecture i386; scripts/deps.sh wine)." || exit 1
for arch in "${architectures[@]}"; do
  [ -f "$builds/$arch/CTestTestfile.cmake" ] ||
    fail "$builds/$arch holds no Windows tests; build them first (scripts/build.sh windows-tests)."
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/windows-test-wine.XXXXXX") ||
  fail "could not make a Wine prefix in ${TMPDIR:-/tmp}; free space there or set TMPDIR to another folder."
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko, which a new prefix would otherwise offer to install.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

child=
cleanup() {
  local status=$?
  trap - EXIT
  trap '' INT TERM HUP
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  # Ends every Wine process of the prefix, and the server, then waits for it.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  rm -rf -- "$prefix"
  exit "$status"
}
trap cleanup EXIT
trap 'echo "Windows tests: stopped by SIGINT" >&2; exit 130' INT
trap 'echo "Windows tests: stopped by SIGTERM" >&2; exit 143' TERM
trap 'echo "Windows tests: stopped by SIGHUP" >&2; exit 129' HUP

# run <command...>: in the background (bash runs a trap only once the command
# in the foreground has ended, but interrupts a wait), with SIGINT and SIGQUIT
# at their default action, which bash takes from commands it starts so.
run() {
  env --default-signal=INT,QUIT "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=
  return "$status"
}

seconds_since() { # seconds_since <EPOCHREALTIME>: "1.2"
  local now=${EPOCHREALTIME/[.,]/} then=${1/[.,]/}
  local tenths=$(((now - then) / 100000))
  echo "$((tenths / 10)).$((tenths % 10))"
}

start=$EPOCHREALTIME
wineserver -p || fail "wineserver -p could not start a Wine server for $prefix."
log=$prefix.log
if ! run wine wineboot --init >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  fail "Wine could not make its prefix in $prefix (wineboot --init failed; its output is above)."
fi
rm -f "$log"
echo "Windows tests: $(wine --version 2>/dev/null || echo Wine) made its prefix in $(seconds_since "$start") s"

# Every program ctest runs is judged by wine-gtest.sh on its own report, and
# adds a line to the architecture's summary when it passed. The run counts
# them: an architecture passes only when ctest passed, ran at least one
# program, every program it ran has its line, and they ran at least one test.
failed=()
totals=()
for arch in "${architectures[@]}"; do
  start=$EPOCHREALTIME
  summary=$prefix.$arch.summary
  : >"$summary" || fail "could not write $summary; free space in ${TMPDIR:-/tmp} or set TMPDIR to another folder."
  listing=$prefix.$arch.tests
  status=0
  # The programs this run selects ("  Test #1: engine_tests"), as ctest lists them.
  ctest --test-dir "$builds/$arch" --show-only "$@" >"$listing" 2>&1 || status=$?
  programs=$(grep -cE '^ +Test +#[0-9]+: ' "$listing")
  if ((status == 0)); then
    WINE_GTEST_SUMMARY=$summary run ctest --test-dir "$builds/$arch" --output-on-failure --no-tests=error \
      --timeout 300 "$@" || status=$?
  else
    cat "$listing" >&2
  fi
  reported=$(wc -l <"$summary")
  tests=0 skipped=0
  while read -r completed skips _program; do
    tests=$((tests + completed)) skipped=$((skipped + skips))
  done <"$summary"
  rm -f -- "$summary" "$listing"
  took=$(seconds_since "$start")
  if ((status != 0)); then
    echo "Windows tests: $arch FAILED (ctest status $status) after $took s; ctest's output above says which programs."
    failed+=("$arch")
  elif ((programs == 0 || reported < programs || tests == 0)); then
    echo "Windows tests: $arch FAILED after $took s: ctest passed, but of the $programs test programs it ran" \
      "$reported reported a result under Wine, with $tests tests run in all; a program that reports nothing" \
      "ran no test (wine-gtest.sh runs each one and says why)."
    failed+=("$arch")
  else
    echo "Windows tests: $arch passed in $took s: $tests tests run ($skipped skipped) in $programs test programs."
    totals+=("$arch $tests tests")
  fi
done
if ((${#failed[@]})); then
  echo "Windows tests: FAILED for ${failed[*]}." >&2
  exit 1
fi
summary_line=$(printf '%s, ' "${totals[@]}")
echo "Windows tests: passed under Wine: ${summary_line%, }."
