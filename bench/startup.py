#!/usr/bin/env python3
"""Runs the start-up rounds for bench/startup.sh and prints the table.

Each round starts every program once through startup_probe, in an order shuffled
anew for the round, one program at a time; the first round only warms the caches
up and is dropped. Per program: the median and the interquartile range of the
time to its window being shown and of its memory then. Per pair (a program
against its plain-Qt copy, and each program against the bare window): the median
and interquartile range of the differences taken within each round, so that a
slow moment of the machine, which slows both members of a round alike, cancels
out.

    startup.py --probe PATH [--rounds N] [--settle-ms N] [--gap-ms N] [--seed N]
               [--raw FILE] [--log FILE] [--fontconfig FILE] NAME=EXECUTABLE... [--pair A:B...]

The programs run on a virtual desktop of their own (scripts/virtual_desktop/harness.py):
Xvfb at 1280x1024 with openbox and a session bus, as a desktop has. Every program
gets the same environment: X11 through Qt's xcb platform, nothing from the calling
session's Qt or Wayland settings, accessibility left to Qt's own detection
(QT_ACCESSIBILITY unset, as on a desktop without a screen reader), the desktop's
own runtime folder, and with --fontconfig that fontconfig configuration
(FONTCONFIG_FILE), which decides which faces are installed for them.
"""

from __future__ import annotations

import argparse
import csv
import math
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402

FIELDS = ("map_ms", "rss_kib", "anon_kib", "file_kib", "pss_kib", "hwm_kib", "close_ms", "exit")


def probe_once(desktop: harness.Desktop, probe: str, executable: str, settle_ms: int, log,
               environment: dict[str, str]) -> dict[str, float]:
    done = subprocess.run([probe, "--settle-ms", str(settle_ms), "--", executable], env={**desktop.env, **environment},
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, text=True)
    if done.returncode != 0:
        raise SystemExit(f"startup.py: {executable} failed under startup_probe (exit {done.returncode}); "
                         f"see {log.name}")
    values = {}
    for item in done.stdout.split():
        key, _, value = item.partition("=")
        if key in FIELDS:
            values[key] = float(value)
    missing = [f for f in FIELDS if f not in values]
    if missing:
        raise SystemExit(f"startup.py: startup_probe gave no {', '.join(missing)} for {executable}: {done.stdout!r}")
    if values["exit"] != 0:
        raise SystemExit(f"startup.py: {executable} ended with exit code {values['exit']:g} when closed; "
                         f"see {log.name}")
    return values


def quartiles(values: list[float]) -> tuple[float, float, float]:
    if len(values) == 1:
        return values[0], values[0], values[0]
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, median, q3


def median_interval(values: list[float]) -> tuple[float, float]:
    """About 95% confidence interval of the median, from order statistics (no
    assumption on the distribution): the ranks n/2 -+ 1.96 sqrt(n)/2."""
    ordered = sorted(values)
    n = len(ordered)
    half = 1.96 * math.sqrt(n) / 2
    low = max(int(math.floor(n / 2 - half)), 0)
    high = min(int(math.ceil(n / 2 + half)), n - 1)
    return ordered[low], ordered[high]


def cell(values: list[float], scale: float = 1.0, digits: int = 1, signed: bool = False) -> str:
    q1, median, q3 = (v * scale for v in quartiles(values))
    sign = "+" if signed else ""
    return f"{median:{sign}.{digits}f} ({q1:{sign}.{digits}f} .. {q3:{sign}.{digits}f})"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--settle-ms", type=int, default=200)
    parser.add_argument("--gap-ms", type=int, default=100, help="pause between two programs")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--raw", help="CSV file for every measurement")
    parser.add_argument("--log", default=os.devnull, help="file for the programs' and the probe's messages")
    parser.add_argument("--fontconfig", metavar="FILE",
                        help="fontconfig configuration for every program (FONTCONFIG_FILE): the faces they see")
    parser.add_argument("--pair", action="append", default=[], metavar="A:B",
                        help="print the per-round differences A - B")
    parser.add_argument("programs", nargs="+", metavar="NAME=EXECUTABLE")
    args = parser.parse_intermixed_args()
    if args.rounds < 1:
        parser.error("--rounds takes a number from 1 up")

    programs: dict[str, str] = {}
    for item in args.programs:
        name, _, executable = item.partition("=")
        if not name or not executable:
            parser.error(f"'{item}' is not NAME=EXECUTABLE")
        programs[name] = executable
    pairs = []
    for item in args.pair:
        a, _, b = item.partition(":")
        if a not in programs or b not in programs:
            parser.error(f"--pair {item}: both must be among {', '.join(programs)}")
        pairs.append((a, b))

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1, 1 << 31)
    shuffler = random.Random(seed)
    environment = {}
    if args.fontconfig:
        if not os.path.isfile(args.fontconfig):
            parser.error(f"--fontconfig {args.fontconfig}: no such file; give a fontconfig configuration")
        environment["FONTCONFIG_FILE"] = os.path.abspath(args.fontconfig)
    names = list(programs)
    results: dict[str, list[dict[str, float]]] = {name: [] for name in names}
    rows = []
    started = time.monotonic()
    try:
        with open(args.log, "a") as log, \
                harness.Desktop(1280, 1024, session_bus=True, accessibility_off=False) as desktop:
            print(f"Display {desktop.display}; {args.rounds} rounds of {len(names)} programs; messages in {args.log}",
                  file=sys.stderr)
            for round_number in range(args.rounds + 1):  # round 0 warms up
                order = names[:]
                shuffler.shuffle(order)
                for position, name in enumerate(order):
                    values = probe_once(desktop, args.probe, programs[name], args.settle_ms, log, environment)
                    time.sleep(args.gap_ms / 1000)
                    rows.append({"round": round_number, "position": position, "program": name, **values})
                    if round_number > 0:
                        results[name].append(values)
                if round_number == 0:
                    print(f"warm-up round done ({time.monotonic() - started:.0f} s); {args.rounds} rounds to go",
                          file=sys.stderr)
                elif round_number % 10 == 0 or round_number == args.rounds:
                    print(f"round {round_number}/{args.rounds} ({time.monotonic() - started:.0f} s)",
                          file=sys.stderr)
    except harness.HarnessError as error:
        raise SystemExit(f"startup.py: the virtual desktop failed: {error}") from None

    if args.raw:
        with open(args.raw, "w", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=["round", "position", "program", *FIELDS])
            writer.writeheader()
            writer.writerows(rows)

    mib = 1 / 1024
    print()
    print(f"{args.rounds} rounds (and 1 warm-up round dropped), order shuffled each round (seed {seed}); "
          f"median (first quartile .. third quartile)")
    print("time to map: from exec to the window shown; memory: VmRSS (and its anonymous part) "
          f"{args.settle_ms} ms later; MiB = 2^20 bytes")
    print()
    width = max(len(n) for n in names + [f"{a} - {b}" for a, b in pairs])
    print(f"| {'program':{width}} | time to map, ms | RSS, MiB | anonymous, MiB | min .. max map, ms |")
    print(f"|{'-' * (width + 2)}|---|---|---|---|")
    for name in names:
        r = results[name]
        maps = [v["map_ms"] for v in r]
        print(f"| {name:{width}} | {cell(maps)} | {cell([v['rss_kib'] for v in r], mib, 2)} | "
              f"{cell([v['anon_kib'] for v in r], mib, 2)} | {min(maps):.1f} .. {max(maps):.1f} |")
    if pairs:
        print()
        print(f"| {'paired, per round':{width}} | time to map, ms | median's 95% interval, ms | RSS, MiB | "
              f"anonymous, MiB | rounds A slower |")
        print(f"|{'-' * (width + 2)}|---|---|---|---|---|")
        for a, b in pairs:
            da = results[a]
            db = results[b]
            diff = {key: [x[key] - y[key] for x, y in zip(da, db)] for key in ("map_ms", "rss_kib", "anon_kib")}
            slower = sum(1 for d in diff["map_ms"] if d > 0)
            low, high = median_interval(diff["map_ms"])
            print(f"| {a + ' - ' + b:{width}} | {cell(diff['map_ms'], signed=True)} | {low:+.1f} .. {high:+.1f} | "
                  f"{cell(diff['rss_kib'], mib, 2, True)} | {cell(diff['anon_kib'], mib, 2, True)} | "
                  f"{slower}/{len(diff['map_ms'])} |")
    if args.raw:
        print()
        print(f"Every measurement: {args.raw}")


if __name__ == "__main__":
    main()
