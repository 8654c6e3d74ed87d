#!/usr/bin/env python3
"""Draws the pictures of the import page and the wizard's step bar into the
gray1 theme: the step numbers (reached white, pending blue), the arrows
between steps, and the buttons that show or hide every channel, add found
devices and open the remote configuration. Run it again after a change:

    scripts/make-device-icons.py src/resources/res/gray1
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 24
CLEAR = (0, 0, 0, 0)
WHITE = (0xF4, 0xF4, 0xF4, 0xFF)
GREY = (0x6E, 0x6E, 0x6E, 0xFF)
BLUE = (0x2F, 0x7D, 0xD1, 0xFF)
INK = (0x30, 0x30, 0x30, 0xFF)

# Digits on a 3 x 5 grid, one string per row.
DIGITS = {
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
}


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def disc(pixels, fill, ring):
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= c - 1.5:
                pixels[y][x] = fill
            elif d <= c:
                pixels[y][x] = ring


def digit(pixels, ch, colour):
    scale = 3
    left = (SIZE - 3 * scale) // 2
    top = (SIZE - 5 * scale) // 2
    for row, bits in enumerate(DIGITS[ch]):
        for col, bit in enumerate(bits):
            if bit == "1":
                for dy in range(scale):
                    for dx in range(scale):
                        pixels[top + row * scale + dy][left + col * scale + dx] = colour


def arrow(pixels, colour):
    mid = SIZE // 2
    for x in range(3, SIZE - 8):
        for y in (mid - 1, mid):
            pixels[y][x] = colour
    for i in range(8):
        for y in range(mid - i - 1, mid + i + 1):
            x = SIZE - 4 - i
            if 0 <= y < SIZE:
                pixels[y][x] = colour


def chevrons(pixels, colour, up):
    for top in (5, 12):
        for i in range(7):
            for t in range(2):
                y = top + (6 - i if up else i) // 2 + t
                for x in (5 + i, SIZE - 6 - i):
                    pixels[y][x] = colour


def rect(pixels, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[y][x] = colour


def online_device(pixels):
    rect(pixels, 2, 6, 18, 18, GREY)
    rect(pixels, 4, 8, 16, 16, WHITE)
    rect(pixels, 14, 12, 24, 14, BLUE)
    rect(pixels, 18, 8, 20, 18, BLUE)


def remote_config(pixels):
    rect(pixels, 3, 3, 21, 21, GREY)
    rect(pixels, 5, 5, 19, 19, WHITE)
    for y, knob in ((7, 13), (11, 8), (15, 15)):
        rect(pixels, 6, y, 18, y + 2, INK)
        rect(pixels, knob - 1, y - 1, knob + 2, y + 3, BLUE)


def png(pixels):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pictures():
    for name, fill, ink in (("1-w", WHITE, INK), ("2-w", WHITE, INK), ("2-b", BLUE, WHITE)):
        p = canvas()
        disc(p, fill, GREY)
        digit(p, name[0], ink)
        yield name, p
    # The reached arrow is dark: white would vanish on the light theme.
    for name, colour in (("arrow-w", INK), ("arrow-b", BLUE)):
        p = canvas()
        arrow(p, colour)
        yield name, p
    for name, up in (("statusbarhide", False), ("doubel_up", True)):
        p = canvas()
        chevrons(p, GREY, up)
        yield name, p
    p = canvas()
    online_device(p)
    yield "add-online-device", p
    p = canvas()
    remote_config(p)
    yield "remote-config", p


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    for name, pixels in pictures():
        (folder / (name + ".png")).write_bytes(png(pixels))


if __name__ == "__main__":
    main()
