#!/usr/bin/env python3
"""Reads a Google Benchmark JSON report of engine_bench and prints which scan the
engine's dispatch chose, the medians per case and matcher, then the ratios we track
against their targets. Exits 1 when a target is missed.

Times are the processor time of the benchmark's thread (Google Benchmark's cpu_time):
on a machine shared with other work, wall-clock time also counts the time the thread
waited for a processor, which came and went with the other work (up to twice the
processor time)."""

import json
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


SCANS = ["sse2", "avx2", "avx512"]

# The 333 stars: how many times faster than the transcription the engine must be with
# each version of the scan (the baseline's for sse2, the widest for avx512).
STARS_TARGETS = {"sse2": 40, "avx2": 60, "avx512": 60}


def medians(path):
    with open(path) as f:
        report = json.load(f)
    context = report.get("context", {})
    scan = context.get("engine_scan", "?")
    forced = context.get("engine_scan_forced") == "yes"
    supported = context.get("engine_scans_supported", "?")
    how = "forced by QUORRIN_ENGINE_SCAN" if forced else "the widest this processor supports"
    print(f"engine scan: {scan} ({how}; supported: {supported})")
    rows = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            sys.exit(f"{b['run_name']}: {b.get('error_message')}")
        case, matcher = b["run_name"].rsplit("/", 1)
        rows[(case, matcher)] = {
            "ns": b["cpu_time"] * UNIT_NS[b["time_unit"]],
            "bytes": b.get("bytes", 0.0),
            "allocs": b.get("allocs_per_call", 0.0),
        }
    return rows, scan


def main():
    rows, scan = medians(sys.argv[1])
    cases = list(dict.fromkeys(case for case, _ in rows))
    matchers = ["engine"] + [f"engine-{s}" for s in SCANS] + ["reference", "fnmatch"]

    print()
    print(f"{'case':22} {'matcher':13} {'time per call':>15} {'ns per byte':>12} {'allocs/call':>12}")
    for case in cases:
        for m in matchers:
            r = rows.get((case, m))
            if r is None:
                continue
            per_byte = f"{r['ns'] / r['bytes']:.2f}" if r["bytes"] else "-"
            print(f"{case:22} {m:13} {r['ns'] / 1e3:12.3f} us {per_byte:>12} {r['allocs']:12.2f}")

    def t(case, m):
        return rows[(case, m)]["ns"]

    checks = []
    for kind in ("match", "nomatch"):
        big = f"aoqd/1MiB/{kind}"
        small = f"aoqd/64KiB/{kind}"
        if (big, "engine") in rows and (big, "reference") in rows:
            checks.append((f"{big}: reference / engine", t(big, "reference") / t(big, "engine"), ">=", 6))
        if (big, "engine") in rows and (big, "fnmatch") in rows:
            checks.append((f"{big}: engine / fnmatch", t(big, "engine") / t(big, "fnmatch"), "<=", 20))
        if (big, "engine") in rows and (small, "engine") in rows:
            ratio = t(big, "engine") / t(small, "engine")
            checks.append((f"{kind}: engine 1 MiB / 64 KiB", ratio, "in", (14, 18)))
    if ("stars333", "engine") in rows and ("stars333", "reference") in rows:
        target = STARS_TARGETS.get(scan, 40)
        checks.append((f"stars333: reference / engine ({scan})", t("stars333", "reference") / t("stars333", "engine"),
                       ">=", target))
    for s in SCANS:
        m = f"engine-{s}"
        if ("stars333", m) in rows and ("stars333", "reference") in rows:
            checks.append((f"stars333: reference / {m}", t("stars333", "reference") / t("stars333", m), ">=",
                           STARS_TARGETS[s]))
        for kind in ("match", "nomatch"):
            big = f"aoqd/1MiB/{kind}"
            if (big, m) in rows and (big, "reference") in rows:
                checks.append((f"{big}: reference / {m}", t(big, "reference") / t(big, m), ">=", 6))
    for case in cases:
        for m in matchers[: 1 + len(SCANS)]:
            if (case, m) in rows:
                checks.append((f"{case}: {m} allocations per call", rows[(case, m)]["allocs"], "==", 0))

    print()
    failed = 0
    for name, value, op, target in checks:
        if op == ">=":
            ok = value >= target
        elif op == "<=":
            ok = value <= target
        elif op == "==":
            ok = value == target
        else:
            ok = target[0] <= value <= target[1]
        failed += not ok
        shown = f"{target[0]}..{target[1]}" if op == "in" else f"{op} {target}"
        print(f"{'ok  ' if ok else 'MISS'} {name:54} {value:8.2f}   (target {shown})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
