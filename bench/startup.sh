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
#   FONTS=few bench/startup.sh          # one font set only (few, noto or both)
#
# The rounds run in two font sets, a table each, every program alike pointed at
# the set by a fontconfig configuration of this script's own (FONTCONFIG_FILE):
#   few   the faces of the font packages scripts/deps.sh installs for the programs
#         (Liberation, DejaVu Sans: 22 on Debian 12), and no other;
#   noto  those and Debian's full Noto packages, the some 2500 faces a desktop
#         installs. bench/startup-fonts.sh fetches them into build-startup/fonts/noto/
#         (no system install); without them this set is left out, with a note.
#
# Settings (environment): ROUNDS (40), SETTLE_MS (200: from the window shown to
# reading its memory), GAP_MS (100: pause between programs), SEED (the order's
# shuffle; printed with the table), FONTS (both), STARTUP_BUILD_DIR (build-startup/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STARTUP_BUILD_DIR:-$root/build-startup}
rounds=${ROUNDS:-40}
fonts=${FONTS:-both}
case "$fonts" in
  few | noto | both) ;;
  *) echo "error: FONTS is '$fonts'; set it to few, noto or both (the default)" >&2; exit 2 ;;
esac
settle=${SETTLE_MS:-200}
gap=${GAP_MS:-100}

# The harness checks the virtual desktop's own tools when it starts it.
for tool in python3 cmake fc-cache fc-list dpkg; do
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

# The font sets: a fontconfig configuration each, with the system's rules
# (conf.d) but only the set's folders, and a cache of its own, filled before
# the rounds so that no program pays for scanning the faces.
fontdir=$build/fonts
# The few set is exactly the faces of the programs' font packages, linked into a
# folder of the benchmark's own: their system folders may hold other packages'
# faces too (fonts-dejavu-extra shares fonts-dejavu-core's), which would make the
# set, and its figures, depend on what else the machine has installed.
mapfile -t few_packages < <("$root/scripts/deps.sh" --list programs | grep '^fonts-')
mapfile -t few_faces < <(dpkg -L "${few_packages[@]}" 2>/dev/null | grep -E '\.(ttf|otf|ttc|otc|pfb)$' | sort -u)
if [ "${#few_faces[@]}" -eq 0 ]; then
  echo "error: none of ${few_packages[*]} is installed; scripts/deps.sh programs installs them" >&2
  exit 1
fi
few_folder=$fontdir/few
rm -rf "$few_folder"
mkdir -p "$few_folder"
for face in "${few_faces[@]}"; do
  [ -e "$face" ] && ln -s "$face" "$few_folder/"
done
# font_set NAME FOLDER...: writes the set's configuration, fills its cache and
# prints the configuration's path.
font_set() {
  local name=$1 conf=$fontdir/$1.conf folder
  shift
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
    for folder in "$@"; do echo "  <dir>$folder</dir>"; done
    echo "  <cachedir>$fontdir/cache-$name</cachedir>"
    echo '</fontconfig>'
  } >"$conf"
  if ! FONTCONFIG_FILE=$conf fc-cache >>"$log" 2>&1; then
    echo "error: fc-cache could not index the faces of $conf; see $log" >&2
    exit 1
  fi
  echo "$conf"
}
mkdir -p "$fontdir"
sets=()
[ "$fonts" = noto ] || sets+=(few)
noto_note=
if [ "$fonts" != few ]; then
  if [ -d "$fontdir/noto/usr/share/fonts" ]; then
    sets+=(noto)
  else
    noto_note="The Noto set is not in $fontdir/noto: bench/startup-fonts.sh fetches it (Debian's packages, unpacked there; nothing is installed on the system), then run this again."
    if [ "$fonts" = noto ]; then
      echo "error: $noto_note" >&2
      exit 1
    fi
  fi
fi

plain=$build/bench/startup
for set in "${sets[@]}"; do
  case "$set" in
    few) conf=$(font_set few "$few_folder") ;;
    noto) conf=$(font_set noto "$few_folder" "$fontdir/noto/usr/share/fonts") ;;
  esac
  faces=$(FONTCONFIG_FILE=$conf fc-list | wc -l)
  echo
  echo "## Fonts: $set ($faces faces; FONTCONFIG_FILE=$conf)"
  python3 -B "$root/bench/startup.py" --probe "$probe" --rounds "$rounds" --settle-ms "$settle" --gap-ms "$gap" \
    ${SEED:+--seed "$SEED"} --raw "$build/startup-raw-$set.csv" --log "$log" --fontconfig "$conf" \
    "Quorrin=$quorrin" "plain_quorrin=$plain/plain_quorrin" \
    "Mabble=$mabble" "plain_mabble=$plain/plain_mabble" \
    "bare_window=$plain/bare_window" \
    --pair Quorrin:plain_quorrin --pair Mabble:plain_mabble \
    --pair Quorrin:bare_window --pair plain_quorrin:bare_window \
    --pair Mabble:bare_window --pair plain_mabble:bare_window "${extra[@]}"
done
if [ -n "$noto_note" ]; then
  echo
  echo "$noto_note"
fi
