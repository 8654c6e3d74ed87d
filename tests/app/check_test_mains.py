#!/usr/bin/env python3
"""Fails when a test program starts through Qt's own main.

Test programs start through OCELLUS_TEST_MAIN and its kin, which give each
run a throw-away home: with Qt's main a test reads and writes the real
home's settings and certificate pins, and runs side by side then refuse
each other's emulated devices.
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
sys.exit(1 if found else 0)
