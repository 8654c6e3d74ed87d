#!/usr/bin/env python3
"""Writes the seed inputs of the ".rf" reader's fuzz target (docs/formats.md).

The committed corpus is these seeds merged (-merge=1) with what a fuzz run
found. After a change of the format, write the seeds again, fuzz, and merge:
    tests/player/fuzz/make_corpus.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
T0 = 1710064800000000  # 2024-03-10 10:00:00 read as UTC
# The reader does not decode: a key frame's start and a slice stand for frames.
KEY = bytes.fromhex("000000016764000dacb40b04b420000003002000000651e28554"
                    "0000000168ef3cb0" "0000016588840010")
SLICE = bytes.fromhex("00000001419a0204")


def header(width=352, height=288, size=64, start=T0):
    h = b"OCRF" + struct.pack("<HH", 1, size) + b"H264" + struct.pack("<HHq", width, height, start)
    return h + bytes(size - len(h))


def record(payload, t, kind=1, key=False, crc=None):
    crc = zlib.crc32(payload) if crc is None else crc
    return b"RFR1" + struct.pack("<BBHIIq", kind, 1 if key else 0, 0, len(payload), crc, t) + payload


def gop(t, frames=4):
    out = record(KEY, t, key=True)
    for i in range(1, frames):
        out += record(SLICE, t + i * 40000)
    return out


def seeds():
    two = gop(T0) + gop(T0 + 160000)
    tone = record(bytes([0xFF, 0x7F] * 80), T0 + 20000, kind=2)
    return {
        "two_gops": header() + two,
        "with_audio": header() + record(KEY, T0, key=True) + tone + record(bytes(160), T0 + 60000, kind=3),
        "torn_last": header() + two + record(SLICE, T0 + 320000)[:-3],
        "bad_crc": header() + gop(T0) + record(SLICE, T0 + 160000, crc=0x12345678) + gop(T0 + 200000),
        "garbage_between": header() + gop(T0) + b"\x00RF" * 9 + b"RFR" + gop(T0 + 160000),
        "too_large": header() + gop(T0) + b"RFR1" + struct.pack("<BBHIIq", 1, 0, 0, (16 << 20) + 1, 0, T0) + gop(T0 + 160000),
        "long_header": header(size=96) + two,
        "unknown_type": header() + gop(T0) + record(b"x" * 16, T0 + 160000, kind=9),
        "times_backwards": header() + gop(T0 + 160000) + gop(T0),
        "empty_records": header() + record(b"", T0 - 40000, key=True) + record(KEY, T0, key=True)
        + record(b"", T0 + 20000, key=True) + record(SLICE, T0 + 40000) + record(b"", T0 + 60000, kind=2),
        "header_only": header(),
        "short_header": header()[:40],
    }


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
