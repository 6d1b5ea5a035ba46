#!/usr/bin/env bash
# Runs one GoogleTest program of a Windows build under Wine and judges it by
# the program's own report, not by the exit status alone: a 32-bit program run
# by a Wine without its 32-bit part (wine32:i386) ends with status 0 having run
# nothing and said nothing. It passes only when the program ends with status 0
# and its XML report (--gtest_output) exists, counts at least one test run and
# no failure.
#
#   scripts/wine-gtest.sh PROGRAM.exe [GoogleTest options...]
#
# ctest runs it for each test program of a Windows build
# (cmake/GTestPrograms.cmake); scripts/windows-test.sh runs those ctest runs
# with one wineserver and a Wine prefix of their own, and names a file in
# WINE_GTEST_SUMMARY, to which a program that passed adds one line: its
# number of tests run, of tests skipped, and its path. Wine is $WINE, or wine
# on PATH; WINEPREFIX, WINEDEBUG and the rest reach it as they are.
#
# Ends with the program's status when that is not 0, with 1 when the report is
# missing or shows no test run or a failure, and with 2 when used wrongly.
set -uo pipefail

fail() {
  echo "error: $*" >&2
  exit 1
}

if (($# < 1)); then
  echo "usage: $0 PROGRAM.exe [GoogleTest options...]" >&2
  exit 2
fi
program=$1
shift
name=${program##*/}
[ -f "$program" ] || fail "$program does not exist; build the Windows tests first (scripts/build.sh windows-tests)."
wine=${WINE:-wine}
command -v "$wine" >/dev/null 2>&1 ||
  fail "$wine is not installed here, and $name is a Windows program: the Windows tests run under Wine, in the" \
    "Windows stage's own Debian tree (scripts/windows.sh), or on a machine with Wine (scripts/deps.sh wine," \
    "after dpkg --add-architecture i386 for the 32-bit programs)."

# The machine a PE program is built for: 014c (x86) or 8664 (x86-64), from its
# COFF header, which starts where the 32-bit number at 0x3c says, after "PE\0\0".
machine() {
  local header
  header=$(od -An -tu4 -j 60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$header" ] || return 0
  od -An -tx2 -j $((header + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

folder=$(mktemp -d "${TMPDIR:-/tmp}/wine-gtest.XXXXXX") || fail "could not make a folder for the report in ${TMPDIR:-/tmp}; free space there or set TMPDIR to another folder."
trap 'rm -rf -- "$folder"' EXIT
report=$folder/report.xml
# Wine's drive Z: is the root of this machine's file system.
"$wine" "$program" --gtest_output="xml:Z:$report" "$@"
status=$?
# (Wine's own last words may lack a line break.)
if ((status != 0)); then
  echo >&2
  if [ ! -s "$report" ] && [ "$(machine "$program")" = 014c ]; then
    echo "error: $name, a 32-bit program, ended with status $status under Wine before it wrote its test" \
      "report (its output is above). A Wine without its 32-bit part cannot start 32-bit programs: install" \
      "wine32:i386 (scripts/deps.sh wine, after dpkg --add-architecture i386) and run it again." >&2
  else
    echo "error: $name ended with status $status under Wine (its output is above)." >&2
  fi
  exit "$status"
fi

if [ ! -s "$report" ]; then
  if [ "$(machine "$program")" = 014c ]; then
    fail "$name, a 32-bit program, ended with status 0 under Wine but wrote no test report: it ran no test." \
      "A Wine without its 32-bit part ends 32-bit programs so, without a word: install wine32:i386" \
      "(scripts/deps.sh wine, after dpkg --add-architecture i386) and run it again."
  fi
  fail "$name ended with status 0 under Wine but wrote no test report: it ran no test. The report was to go" \
    "to Z:$report: check that Wine's drive Z: is this machine's / (winecfg, Drives) and that $name is a" \
    "GoogleTest program."
fi

# GoogleTest's report: the totals on <testsuites ...>, then one <testcase> a
# test with status="run" result="completed", or result="skipped", and a
# <failure> inside each test that failed.
totals=$(grep -m1 -o '<testsuites [^>]*>' "$report")
attribute() { # attribute <name>: its value on <testsuites>, or empty
  [[ $totals =~ \ $1=\"([0-9]+)\" ]] && echo "${BASH_REMATCH[1]}"
}
failures=$(attribute failures)
errors=$(attribute errors)
completed=$(grep -c 'result="completed"' "$report")
skipped=$(grep -c 'result="skipped"' "$report")
failed=$(grep -c '<failure' "$report")
if [ -z "$totals" ] || [ -z "$failures" ] || [ -z "$errors" ]; then
  fail "$name's report ($report) is not GoogleTest's XML: it has no <testsuites> with failures and errors." \
    "Its first lines:$(printf '\n%s' "$(head -n 5 "$report")")"
fi
if ((failures + errors + failed > 0)); then
  fail "$name ended with status 0 under Wine, yet its report counts $failures failed and $errors broken" \
    "tests (<failure> $failed times): it is taken as failed. The failures are in the output above."
fi
if ((completed == 0)); then
  fail "$name ran no test under Wine ($skipped skipped): a test program that tests nothing passes nothing." \
    "Check the options it was given (${*:-none}) and what its skips say above."
fi
echo "$name under Wine: $completed tests passed, $skipped skipped."
# For scripts/windows-test.sh's totals: one line a program.
if [ -n "${WINE_GTEST_SUMMARY:-}" ]; then
  printf '%s %s %s\n' "$completed" "$skipped" "$program" >>"$WINE_GTEST_SUMMARY" ||
    fail "could not add $name's result to $WINE_GTEST_SUMMARY; free space there."
fi
