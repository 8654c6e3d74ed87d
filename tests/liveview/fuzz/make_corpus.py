#!/usr/bin/env python3
"""Writes the seed replies of fuzz_zerochannel into corpus/ (name = SHA-1)."""
import hashlib
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
seeds = [
    b"",
    b"\0\0\0\0\4",
    b"\0\0\0\0\4\0\0\0" + bytes([0, 1, 2, 32]),
    b"\0\0\0\0\x10\0\0\0" + bytes([0, 1]),
    b"\0\0\0\0\6\1\0\0" + bytes(range(6)),
    struct.pack("<hh", -5, 0) + b"\x08\0\0\0" + bytes(range(8)),
    b"\0\0\0\0\x09\0\0\0" + bytes(range(9)) + bytes(255),
]
for seed in seeds:
    name = hashlib.sha1(seed).hexdigest()
    with open(os.path.join(here, name), "wb") as f:
        f.write(seed)
