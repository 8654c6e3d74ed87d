#!/usr/bin/env python3
"""One run of scripts/stress-tests.sh told from its ctest output: each
failure with its assertion and place (or the hang guard it reached), the
tests that took more than half of their TIMEOUT, and a summary line."""

import argparse
import json
import re
import sys

STATUS = re.compile(r"^\s*\d+/\d+\s+Test\s+#\d+:\s+(\S+)\s+\.*\s*(.*?)\s+([\d.]+)\s+sec\s*$")
# What a failing QTest function prints about itself.
TELLING = re.compile(r"FAIL!|Loc: \[|^\s+(Actual|Expected)\s|QFATAL|Received signal|"
                     r"Caught unhandled exception|XPASS|AddressSanitizer|runtime error:")


def timeouts(path):
    try:
        with open(path, encoding="utf-8") as f:
            tests = json.load(f).get("tests", [])
    except (OSError, ValueError):
        return {}
    out = {}
    for test in tests:
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                out[test["name"]] = float(prop["value"])
    return out


def load_figures(path):
    try:
        with open(path, encoding="utf-8") as f:
            values = [float(v) for v in f.read().split()]
    except (OSError, ValueError):
        values = []
    if not values:
        return "load unknown"
    return "load %.1f mean, %.1f max (1-min average, whole machine)" % (
        sum(values) / len(values), max(values))


def main():
    p = argparse.ArgumentParser()
    for name in ("run", "log", "tests", "load", "wall", "status", "quota", "throttled", "cores",
                 "jobs", "loops"):
        p.add_argument("--" + name, default="")
    a = p.parse_args()

    with open(a.log, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    limits = timeouts(a.tests)
    results = []  # (name, status, seconds, output lines)
    current = None
    for line in lines:
        m = STATUS.match(line)
        if m:
            current = [m.group(1), m.group(2), float(m.group(3)), []]
            results.append(current)
        elif line.startswith("The following tests FAILED") or re.match(r"^\d+% tests passed", line):
            current = None
        elif current is not None:
            current[3].append(line)

    failed = [r for r in results if r[1] != "Passed"]
    for name, status, seconds, output in failed:
        if "Timeout" in status:
            what = "hang guard reached: TIMEOUT %g s" % limits.get(name, 0)
        else:
            what = status.strip("*") or "failed"
        print("FAILED %s (%s, %.0f s)" % (name, what, seconds))
        telling = [l.strip() for l in output if TELLING.search(l)]
        if not telling:
            telling = [l.strip() for l in output if l.strip()][-4:]
            if "Timeout" in status and telling:
                telling.insert(0, "last lines before the time-out:")
        for l in telling[:12]:
            print("    " + l)

    close = [(s / limits[n], n, s) for n, st, s, _ in results
             if n in limits and s > limits[n] / 2 and "Timeout" not in st]
    for share, name, seconds in sorted(close, reverse=True):
        print("  slow: %s took %.0f s of its TIMEOUT %g s (%d %%)" % (
            name, seconds, limits[name], share * 100))

    throttled = ", throttled %s s" % a.throttled if a.throttled else ""
    print("run %s: %d tests, %d failed, wall %s s, quota %s%s, cores %s, ctest -j%s, "
          "busy loops %s, %s%s" % (
              a.run, len(results), len(failed), a.wall, a.quota, throttled, a.cores, a.jobs,
              a.loops, load_figures(a.load),
              "" if a.status == "0" or failed else ", ctest exit %s" % a.status))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
