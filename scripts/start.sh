#!/usr/bin/env bash
# Starts a built program: `start.sh` or `start.sh quorrin` starts Quorrin,
# `start.sh mabble` starts Mabble.
#
# With a display ($DISPLAY set) the program simply runs there. Without one it
# runs on a virtual display (Xvfb with openbox): Quorrin evaluates its sample
# texts; a screenshot of the window goes to out/<program>.png; the script prints
# its path (and Quorrin's verdict, read off the screen), closes the program and
# exits 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

# `start.sh --check-arguments COMMAND ARG...` only checks the arguments, as
# ./run (COMMAND, named in the usage) does before it installs or builds
# anything: it prints the name of the program they start, nothing after
# --help, or exits with status 2 when they are wrong.
command=$0
check_only=0
if [ "${1:-}" = --check-arguments ]; then
  check_only=1
  command=${2:-$0}
  shift $(($# < 2 ? 1 : 2))
fi
usage() {
  echo "usage: $command [quorrin|mabble]" >&2
}

case "${1:-quorrin}" in
  quorrin) name=Quorrin; executable=$build/evaluator/Quorrin ;;
  mabble) name=Mabble; executable=$build/blank/Mabble ;;
  -h|--help) usage; exit 0 ;;
  *) echo "Unknown program: '$1'." >&2; usage; exit 2 ;;
esac
if (($# > 1)); then
  echo "Too many arguments." >&2
  usage
  exit 2
fi
if ((check_only)); then
  echo "$name"
  exit 0
fi

if [ ! -x "$executable" ]; then
  echo "error: $executable is not built. Build it with scripts/build.sh (or use ./run)." >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$executable"
fi

# The screenshot goes to out/: checked before anything starts, so that an out/
# left to root by a `sudo ./run`, or read-only, stops the script at once.
out=$root/out
shot=$out/$(echo "$name" | tr '[:upper:]' '[:lower:]').png
me=$(id -un 2>/dev/null || id -u)
# not_writable PATH: why PATH cannot be written, and what to do.
not_writable() {
  local owner
  owner=$(stat -c %U -- "$1")
  if [ "$owner" != "$me" ]; then
    echo "$1 is not writable by you; it belongs to $owner (left by a sudo ./run?). Give it to yourself" \
      "(sudo chown -R $me $out), or remove it (sudo rm -rf $out)"
  else
    echo "$1 is not writable by you. Make it writable (chmod -R u+w $out), or remove it"
  fi
}
cannot=
if [ -e "$out" ] && [ ! -d "$out" ]; then
  cannot="$out is not a folder. Remove or rename it"
elif ! mkdir -p -- "$out" 2>/dev/null; then
  cannot="$out cannot be made, as $root is not writable by you. Make it for yourself"
  cannot+=" (sudo install -d -o $me $out), or use a checkout of your own"
elif ! probe=$(mktemp -- "$out/.writable.XXXXXX" 2>/dev/null); then
  cannot=$(not_writable "$out")
else
  rm -f -- "$probe"
  if [ -d "$shot" ]; then
    cannot="$shot is a folder. Remove or rename it"
  elif [ -e "$shot" ] && [ ! -w "$shot" ]; then
    cannot=$(not_writable "$shot")
  fi
fi
if [ -n "$cannot" ]; then
  echo "error: the screenshot of $name cannot be saved: $cannot. Nothing was started." >&2
  exit 1
fi
exec python3 -B - "$root" "$name" "$executable" "$shot" <<'PYTHON'
import os
import sys

root, name, executable, shot = sys.argv[1:5]
sys.path.insert(0, os.path.join(root, "scripts", "virtual_desktop"))
import harness
from quorrin_screen import QuorrinSession

try:
    # The desktop's files stay in out/ after a failure, with the screenshot: a
    # container's or a chroot's temporary folder may be gone by the time anyone looks.
    with harness.Desktop(folder_in=os.path.dirname(shot), announce=False) as desktop:
        verdict = None
        if name == "Quorrin":
            session = QuorrinSession(desktop, executable)
            session.press_button()
            for expected in ("ACCEPTED", "REJECTED"):
                try:
                    session.expect_verdict(expected, timeout=3)
                    verdict = expected
                    break
                except harness.HarnessError:
                    pass
            if verdict is None:
                verdict = session.read_verdict() or "(nothing readable)"
        else:
            session = harness.Session(desktop, executable)
            desktop.activate(session.window)
        desktop.settle(0.3)
        desktop.save_area(session.outer, shot)
        print(f"Screenshot of {name} on a virtual display: {shot}")
        if verdict is not None:
            print(f'Verdict for the sample (input "android", expression "a*o?d"): {verdict}')
        code = session.close("alt+F4")
        if code != 0:
            # Raised inside the desktop, so that it keeps its folder and prints its path.
            raise harness.HarnessError(f"{name} ended with exit code {code} when its window was closed with "
                                       f"alt+F4; look at what it wrote for why:\n{session.program.evidence()}")
except harness.HarnessError as error:
    print(f"error: {error}", file=sys.stderr)
    sys.exit(1)
PYTHON
