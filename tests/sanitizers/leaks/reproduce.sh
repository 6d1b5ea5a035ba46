#!/usr/bin/env bash
# Shows, entry by entry, that each leak tests/sanitizers/lsan.supp suppresses
# happens in Qt or a library below it with none of our code: builds the small
# programs in this folder with g++ -fsanitize=address against Qt alone and runs
# each where its leak shows (an X display from Xvfb, a session bus, a headless
# Sway), twice: with every entry of lsan.supp except the one in question, and
# with the whole file. The entry's leak is reproduced when the first run
# reports a leak and the second reports none. Not part of the build or ctest.
#
#   tests/sanitizers/leaks/reproduce.sh            every entry
#   tests/sanitizers/leaks/reproduce.sh dbus a11y  some: fontconfig dbus a11y services wayland mesa
#
# Prints one line per entry (the runs' logs stay in the folder it names when
# one was not reproduced); exit code 0 when every entry asked for was.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
supp=$root/tests/sanitizers/lsan.supp

cases=("$@")
((${#cases[@]})) || cases=(fontconfig dbus a11y services wayland mesa)
for name in "${cases[@]}"; do
  case "$name" in
    fontconfig | dbus | a11y | services | wayland | mesa) ;;
    *) echo "error: unknown case '$name'; expected fontconfig, dbus, a11y, services, wayland or mesa" >&2; exit 2 ;;
  esac
done

# g++ and Qt's headers (build), the platform plugins and fonts (programs), Xvfb
# (desktop), dbus-daemon and the AT-SPI bus (tests), Sway and Qt's Wayland
# platform (compositors), the sanitizer runtimes.
"$root/scripts/deps.sh" build programs desktop tests compositors sanitizers >/dev/null

work=$(mktemp -d /tmp/lsan-leaks.XXXXXX)
# Sway runs as nobody when this runs as root and must reach its files here.
chmod 755 "$work"
pids=()
keep=false
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if $keep; then echo "The runs' logs are in $work." >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

qt=$(pkg-config --modversion Qt6Widgets)
qt_at_least() { [ "$(printf '%s\n' "$1" "$qt" | sort -V | head -n 1)" = "$1" ]; }
# Whether this processor is of CPU family 17h (AMD Zen) or later, on which Mesa
# maps the processor's L3 caches.
cpu_family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
zen_or_later() { [ "${cpu_family:-0}" -ge 23 ]; }
flags=(-std=c++20 -fPIC -g -O1 -fsanitize=address -fno-omit-frame-pointer)
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
g++ "${flags[@]}" "$here/shown_window.cpp" $(pkg-config --cflags --libs Qt6Widgets) -o "$work/shown_window"
# shellcheck disable=SC2046
g++ "${flags[@]}" "$here/check_while_running.cpp" $(pkg-config --cflags --libs Qt6Widgets) -o "$work/check_while_running"
# shellcheck disable=SC2046
g++ "${flags[@]}" "$here/key_at_exit.cpp" $(pkg-config --cflags --libs Qt6Widgets Qt6Test Qt6DBus) \
  -o "$work/key_at_exit"

mkdir -m 700 "$work/runtime"
# What every run starts from: none of the caller's display, bus or Qt settings.
base=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM
  -u QT_ACCESSIBILITY -u NO_AT_BRIDGE -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON
  XDG_RUNTIME_DIR="$work/runtime")

wait_for() { # wait_for <what> <seconds> <command...>
  local what=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      keep=true
      echo "error: $what did not happen within $seconds s; see the logs in $work." >&2
      exit 1
    fi
    sleep 0.1
  done
}

display=
start_xvfb() {
  [ -z "$display" ] || return 0
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for "Xvfb's start" 20 grep -q '^[0-9]' "$work/xvfb.display"
  display=:$(head -n 1 "$work/xvfb.display")
}

wayland=
start_sway() {
  [ -z "$wayland" ] || return 0
  mkdir -m 700 "$work/sway-runtime" "$work/client-runtime"
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1024x768 position 0 0\n' >"$work/sway.config"
  chmod 644 "$work/sway.config"
  local command=(sway --config "$work/sway.config")
  # Sway refuses to run as root.
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$work/sway-runtime"
    command=(setpriv --reuid=65534 --regid=65534 --clear-groups "${command[@]}")
  fi
  env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work/sway-runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${command[@]}" >"$work/sway.log" 2>&1 &
  pids+=($!)
  wait_for "Sway's Wayland socket" 20 compgen -G "$work/sway-runtime/wayland-[0-9]" >/dev/null
  wayland=$(compgen -G "$work/sway-runtime/wayland-[0-9]" | head -n 1)
}

# leaks <log>: "N byte(s) leaked in M allocation(s)" from LeakSanitizer's
# summary, or nothing when it reported no leak.
leaks() { sed -n 's/^SUMMARY: AddressSanitizer: \(.* leaked in .* allocation(s)\)\./\1/p' "$1" | head -n 1; }

# check <case> <entry> <where> <command...>: runs the command without the
# entry, then with the whole file, and says whether that showed the leak.
# With `expected_absent` set (to the reason), no leak is the expected outcome:
# the entry is for another version of Qt.
failed=0
expected_absent=
check() {
  local name=$1 entry=$2 where=$3
  shift 3
  grep -vxF "leak:$entry" "$supp" >"$work/$name.supp"
  local without=$work/$name.without.log with=$work/$name.with.log status
  set +e
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
    LSAN_OPTIONS="suppressions=$work/$name.supp:print_suppressions=0" "$@" >"$without" 2>&1
  status=$?
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
    LSAN_OPTIONS="suppressions=$supp:print_suppressions=1" "$@" >"$with" 2>&1
  set -e
  local found hidden used
  found=$(leaks "$without")
  hidden=$(leaks "$with")
  # The entry's line in LeakSanitizer's table of suppressions used: count, bytes, entry.
  used=$(awk -v entry="$entry" '$3 == entry { print $1 " leak(s), " $2 " bytes"; exit }' "$with")
  local outcome
  if [ -n "$expected_absent" ] && [ -z "$found" ] && [ -z "$hidden" ]; then
    outcome="no leak, as expected: $expected_absent"
  elif [ -n "$found" ] && [ -z "$hidden" ]; then
    outcome="reproduced: without the entry $found; with lsan.supp no report (the entry took ${used:-none})"
  else
    failed=1
    keep=true
    if [ -z "$found" ]; then
      outcome="NOT reproduced: no leak report without the entry (exit code $status; log $without)"
    else
      outcome="NOT hidden: with the whole lsan.supp still $hidden (log $with)"
    fi
  fi
  echo "leak:$entry ($where, Qt $qt): $outcome"
}

for name in "${cases[@]}"; do
  case "$name" in
    fontconfig)
      # Checked while Qt runs, as the fuzz targets are; a check at exit, after
      # Qt has destroyed fontconfig's configuration, finds nothing.
      start_xvfb
      check fontconfig libfontconfig.so "check_while_running offscreen" \
        "${base[@]}" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: "$work/check_while_running"
      check fontconfig-x11 libfontconfig.so "check_while_running on X11" \
        "${base[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$work/check_while_running"
      ;;
    dbus)
      # No bus address: libdbus looks for the session bus through the X display.
      start_xvfb
      check dbus libdbus-1.so "shown_window on X11, DBUS_SESSION_BUS_ADDRESS unset" \
        "${base[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$work/shown_window"
      ;;
    a11y)
      start_xvfb
      check a11y QCoreApplicationPrivate::sendThroughApplicationEventFilters \
        "key_at_exit on X11 in a session bus, AT-SPI bridge on" \
        "${base[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        dbus-run-session -- "$work/key_at_exit"
      ;;
    services)
      # As the end-to-end tests whose desktop has no bus of its own run when the
      # caller has none: no bus address, accessibility off.
      start_xvfb
      qt_at_least 6.8 || expected_absent="Qt before 6.8 makes no such call"
      check services QGenericUnixServices::QGenericUnixServices \
        "shown_window on X11, DBUS_SESSION_BUS_ADDRESS unset, accessibility off" \
        "${base[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 NO_AT_BRIDGE=1 "$work/shown_window"
      expected_absent=
      ;;
    wayland)
      start_sway
      ! qt_at_least 6.8 || expected_absent="Qt 6.8 destroys those proxies"
      for entry in QtWaylandClient::QWaylandDisplay::QWaylandDisplay QtWaylandClient::QWaylandDisplay::registry_global; do
        check "wayland-${entry##*::}" "$entry" "shown_window on native Wayland (headless Sway)" \
          "${base[@]}" XDG_RUNTIME_DIR="$work/client-runtime" WAYLAND_DISPLAY="$wayland" QT_QPA_PLATFORM=wayland \
          DBUS_SESSION_BUS_ADDRESS=disabled: "$work/shown_window"
      done
      expected_absent=
      ;;
    mesa)
      # Qt 6.4 starts its EGL client-buffer integration for the first window on
      # Wayland: Mesa's software driver here (no GPU).
      start_sway
      zen_or_later || expected_absent="this processor (CPU family $cpu_family) is older than AMD Zen"
      ! qt_at_least 6.5 || expected_absent="Qt $qt starts no EGL for a window it paints itself"
      check mesa libEGL_mesa.so "shown_window on native Wayland (headless Sway), CPU family ${cpu_family:-?}" \
        "${base[@]}" XDG_RUNTIME_DIR="$work/client-runtime" WAYLAND_DISPLAY="$wayland" QT_QPA_PLATFORM=wayland \
        DBUS_SESSION_BUS_ADDRESS=disabled: "$work/shown_window"
      expected_absent=
      ;;
  esac
done
exit "$failed"
