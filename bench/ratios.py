#!/usr/bin/env python3
"""Reads a Google Benchmark JSON report of engine_bench and prints the medians per
case and matcher, then the ratios we track against their targets. Exits 1 when a
target is missed."""

import json
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(path):
    with open(path) as f:
        report = json.load(f)
    rows = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            sys.exit(f"{b['run_name']}: {b.get('error_message')}")
        case, matcher = b["run_name"].rsplit("/", 1)
        rows[(case, matcher)] = {
            "ns": b["real_time"] * UNIT_NS[b["time_unit"]],
            "bytes": b.get("bytes", 0.0),
            "allocs": b.get("allocs_per_call", 0.0),
        }
    return rows


def main():
    rows = medians(sys.argv[1])
    cases = list(dict.fromkeys(case for case, _ in rows))
    matchers = ["engine", "reference", "fnmatch"]

    print()
    print(f"{'case':22} {'matcher':10} {'time per call':>15} {'ns per byte':>12} {'allocs/call':>12}")
    for case in cases:
        for m in matchers:
            r = rows.get((case, m))
            if r is None:
                continue
            per_byte = f"{r['ns'] / r['bytes']:.2f}" if r["bytes"] else "-"
            print(f"{case:22} {m:10} {r['ns'] / 1e3:12.3f} us {per_byte:>12} {r['allocs']:12.2f}")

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
        checks.append(("stars333: reference / engine", t("stars333", "reference") / t("stars333", "engine"), ">=", 5))
    for case in cases:
        if (case, "engine") in rows:
            checks.append((f"{case}: engine allocations per call", rows[(case, "engine")]["allocs"], "==", 0))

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
        print(f"{'ok  ' if ok else 'MISS'} {name:45} {value:8.2f}   (target {shown})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
