#!/usr/bin/env bash
# Start-up benchmark: how long Quorrin and Mabble take from exec to their window
# being shown, and how much memory they hold then, against hand-written plain-Qt
# copies of the same windows (bench/startup/) and a bare Qt window. Runs on a
# virtual desktop of its own (Xvfb with openbox, and a session bus, as a desktop
# has), which startup.py starts with the harness in scripts/virtual_desktop/.
# Not part of ./test. Prints a table; see docs/performance.md, "Start-up".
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

# The harness checks the virtual desktop's own tools when it starts it.
for tool in python3 cmake; do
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

log=$build/startup.log
: >"$log"

# More programs from the command line, each paired with the bare window.
extra=()
for item in "$@"; do
  case "$item" in
    ?*=?*) extra+=("$item" --pair "${item%%=*}:bare_window") ;;
    *) echo "error: '$item' is not NAME=EXECUTABLE" >&2; exit 2 ;;
  esac
done

plain=$build/bench/startup
python3 -B "$root/bench/startup.py" --probe "$probe" --rounds "$rounds" --settle-ms "$settle" --gap-ms "$gap" \
  ${SEED:+--seed "$SEED"} --raw "$build/startup-raw.csv" --log "$log" \
  "Quorrin=$quorrin" "plain_quorrin=$plain/plain_quorrin" \
  "Mabble=$mabble" "plain_mabble=$plain/plain_mabble" \
  "bare_window=$plain/bare_window" \
  --pair Quorrin:plain_quorrin --pair Mabble:plain_mabble \
  --pair Quorrin:bare_window --pair plain_quorrin:bare_window \
  --pair Mabble:bare_window --pair plain_mabble:bare_window "${extra[@]}"
