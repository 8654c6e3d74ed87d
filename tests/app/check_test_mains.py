#!/usr/bin/env python3
"""Fails when a test program starts through Qt's own main.

Test programs start through OCELLUS_TEST_MAIN and its kin, which give each
run a throw-away home: with Qt's main a test reads and writes the real
home's settings and certificate pins, and runs side by side then refuse
each other's emulated devices. Scenarios start through
OCELLUS_SCENARIO_MAIN, which tears the composed client down in order.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
pattern = re.compile(r"^\s*QTEST_(?:MAIN|GUILESS_MAIN|APPLESS_MAIN)\s*\(", re.M)
found = []
for path in sorted(root.joinpath("tests").rglob("*.cpp")):
    if pattern.search(path.read_text(encoding="utf-8", errors="replace")):
        found.append(path.relative_to(root))
for path in found:
    print(f"{path}: starts through Qt's main; use OCELLUS_TEST_MAIN (support/testhome.h)")
# A scenario runs the composed client, which must be torn down before the
# application object: only the scenario main does that in order.
scenario_main = re.compile(r"^\s*OCELLUS_SCENARIO_(?:XVFB_)?MAIN\s*\(", re.M)
wrong = []
for path in sorted(root.joinpath("tests", "scenarios").glob("tst_*.cpp")):
    if not scenario_main.search(path.read_text(encoding="utf-8", errors="replace")):
        wrong.append(path.relative_to(root))
for path in wrong:
    print(f"{path}: a scenario starts through OCELLUS_SCENARIO_MAIN (support/scenario)")
sys.exit(1 if found or wrong else 0)
