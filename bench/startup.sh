#!/usr/bin/env bash
# Start-up benchmark: how long Quorrin and Mabble take from exec to their window
# being shown, and how much memory they hold then, against hand-written plain-Qt
# copies of the same windows (bench/startup/) and a bare Qt window. Runs on a
# virtual display of its own (Xvfb -noreset with openbox, and a session bus, as a
# desktop has). Not part of ./test. Prints a table; see README.md, "Performance".
#
#   bench/startup.sh                    # builds build-startup/ (RelWithDebInfo), 40 rounds
#   ROUNDS=60 bench/startup.sh          # more rounds
#   QUORRIN=/path/Quorrin MABBLE=/path/Mabble bench/startup.sh   # measure those builds
#   bench/startup.sh variant=/path/to/program ...   # more programs, each also against the bare window
#
# Settings (environment): ROUNDS (40), SETTLE_MS (200: from the window shown to
# reading its memory), GAP_MS (100: pause between programs), SEED (the order's
# shuffle; printed with the table), STARTUP_BUILD_DIR (build-startup/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STARTUP_BUILD_DIR:-$root/build-startup}
rounds=${ROUNDS:-40}
settle=${SETTLE_MS:-200}
gap=${GAP_MS:-100}

for tool in Xvfb openbox xprop dbus-daemon python3 cmake; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool is missing; scripts/deps.sh installs it" >&2
    exit 1
  fi
done

# Built as the programs are built for use (scripts/build.sh): RelWithDebInfo,
# that is -O2 with debug information, which is not loaded at run time.
targets=(startup_probe plain_quorrin plain_mabble bare_window)
[ -n "${QUORRIN:-}" ] || targets+=(Quorrin)
[ -n "${MABBLE:-}" ] || targets+=(Mabble)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORRIN_BUILD_TESTS=OFF \
  -DQUORRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)" >/dev/null
probe=$build/bench/startup/startup_probe
quorrin=${QUORRIN:-$build/evaluator/Quorrin}
mabble=${MABBLE:-$build/blank/Mabble}
for executable in "$probe" "$quorrin" "$mabble"; do
  if [ ! -x "$executable" ]; then
    echo "error: $executable is not an executable (startup_probe needs libxcb1-dev: scripts/deps.sh)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d /tmp/startup-bench.XXXXXX)
log=$build/startup.log
: >"$log"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The programs' environment, the same for all: X11 through Qt's xcb platform,
# nothing from the calling session's Qt or Wayland settings, accessibility left
# to Qt's own detection (QT_ACCESSIBILITY unset, as on a desktop without a
# screen reader), a private runtime folder.
while IFS='=' read -r name _; do
  case "$name" in QT_* | WAYLAND_* | NO_AT_BRIDGE | XAUTHORITY | DBUS_SESSION_BUS_ADDRESS) unset "$name" ;; esac
done < <(env)
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" \
  </dev/null >/dev/null 2>>"$log" &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$scratch/display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || { echo "error: Xvfb did not start; see $log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$scratch/display" ] || { echo "error: Xvfb gave no display number; see $log" >&2; exit 1; }
export DISPLAY=:$(tr -d '[:space:]' <"$scratch/display")

dbus-daemon --session --nofork --print-address=4 4>"$scratch/bus" </dev/null >/dev/null 2>>"$log" &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$scratch/bus" ] && break
  sleep 0.05
done
[ -s "$scratch/bus" ] || { echo "error: the session bus did not start; see $log" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
export DBUS_SESSION_BUS_ADDRESS

openbox --sm-disable </dev/null >/dev/null 2>>"$log" &
pids+=($!)
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "error: openbox did not start; see $log" >&2; exit 1; }

# More programs from the command line, each paired with the bare window.
extra=()
for item in "$@"; do
  case "$item" in
    ?*=?*) extra+=("$item" --pair "${item%%=*}:bare_window") ;;
    *) echo "error: '$item' is not NAME=EXECUTABLE" >&2; exit 2 ;;
  esac
done

echo "Display $DISPLAY; $rounds rounds of $((5 + $# )) programs; messages in $log" >&2
plain=$build/bench/startup
python3 "$root/bench/startup.py" --probe "$probe" --rounds "$rounds" --settle-ms "$settle" --gap-ms "$gap" \
  ${SEED:+--seed "$SEED"} --raw "$build/startup-raw.csv" --log "$log" \
  "Quorrin=$quorrin" "plain_quorrin=$plain/plain_quorrin" \
  "Mabble=$mabble" "plain_mabble=$plain/plain_mabble" \
  "bare_window=$plain/bare_window" \
  --pair Quorrin:plain_quorrin --pair Mabble:plain_mabble \
  --pair Quorrin:bare_window --pair plain_quorrin:bare_window \
  --pair Mabble:bare_window --pair plain_mabble:bare_window "${extra[@]}"
