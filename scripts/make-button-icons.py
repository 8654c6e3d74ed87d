#!/usr/bin/env python3
"""Draws the flat button glyphs of the gray1 theme: play, record, sound, PTZ
arrows, lens controls, menu entries and the like.

Every glyph is designed on a 24-unit square and rasterised at the size its
button shows it, with 4 x 4 samples per pixel for the anti-aliasing. A picture
is drawn at the largest size the code asks for: Qt scales an icon down
smoothly but never up. Strokes keep a minimum width in pixels so that the 8
and 15 pixel pictures do not fade. Run it again after changing a glyph
(names after the folder redraw only those pictures):

    scripts/make-button-icons.py src/resources/res/gray1 [NAME ...]
"""
import math
import sys
from pathlib import Path

from pngfile import png

GRID = 24.0
SAMPLES = 4
MIN_STROKE_PX = 1.3
# The theme is light (#e9ecef pages, white panels and menus): light grey
# glyphs would vanish there, dark slate ones read.
INK = (0x46, 0x51, 0x5D, 0xFF)
RED = (0xD9, 0x30, 0x25, 0xFF)
# A pale rim one pixel wide: invisible on the light pages, it keeps the
# glyph readable where a window's bar lies over dark video.
HALO = (0xF4, 0xF6, 0xF8, 0xB0)
HALO_PX = 1.0
CLEAR = None


class Glyph:
    """A list of coverage tests in grid units, painted or cleared in order."""

    def __init__(self):
        self.ops = []

    def _add(self, box, inside, colour):
        self.ops.append((box, inside, colour))
        return self

    # --- primitives -------------------------------------------------------

    def polygon(self, points, colour=INK):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y, _w):
            winding = 0
            n = len(points)
            for i in range(n):
                x1, y1 = points[i]
                x2, y2 = points[(i + 1) % n]
                if y1 <= y < y2 or y2 <= y < y1:
                    cross = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1)
                    if y2 > y1 and cross > 0:
                        winding += 1
                    elif y2 < y1 and cross < 0:
                        winding -= 1
            return winding != 0

        return self._add((min(xs), min(ys), max(xs), max(ys)), inside, colour)

    def line(self, x1, y1, x2, y2, width, colour=INK):
        dx, dy = x2 - x1, y2 - y1
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y, grow):
            half = grow(width) / 2
            t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
            px, py = x1 + t * dx - x, y1 + t * dy - y
            return px * px + py * py <= half * half

        pad = width / 2 + 2
        return self._add((min(x1, x2) - pad, min(y1, y2) - pad, max(x1, x2) + pad,
                          max(y1, y2) + pad), inside, colour)

    def polyline(self, points, width, colour=INK):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, colour)
        return self

    def disc(self, cx, cy, r, colour=INK):
        def inside(x, y, _w):
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

        return self._add((cx - r, cy - r, cx + r, cy + r), inside, colour)

    def arc(self, cx, cy, r, width, start=0.0, sweep=360.0, colour=INK):
        """A ring, or the part of it from `start` turning `sweep` degrees
        counter-clockwise on screen (clockwise when negative), with round ends."""
        if sweep < 0:
            start, sweep = start + sweep, -sweep

        def inside(x, y, grow):
            half = grow(width) / 2
            if abs(math.hypot(x - cx, y - cy) - r) > half:
                return False
            if sweep >= 360:
                return True
            angle = math.degrees(math.atan2(cy - y, x - cx))
            return (angle - start) % 360 <= sweep

        pad = r + width / 2 + 2
        self._add((cx - pad, cy - pad, cx + pad, cy + pad), inside, colour)
        if sweep < 360:
            for a in (start, start + sweep):
                px, py = point_on(cx, cy, r, a)
                self.line(px, py, px, py, width, colour)
        return self

    def rect(self, x0, y0, x1, y1, radius=0.0, colour=INK):
        def inside(x, y, _w):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            qx = max(x0 + radius - x, 0, x - (x1 - radius))
            qy = max(y0 + radius - y, 0, y - (y1 - radius))
            return qx * qx + qy * qy <= radius * radius

        return self._add((x0, y0, x1, y1), inside, colour)

    # --- composites -------------------------------------------------------

    def frame(self, x0, y0, x1, y1, width, radius=0.0, colour=INK):
        """A rectangle's outline: the filled shape less its inside."""
        self.rect(x0, y0, x1, y1, radius, colour)
        inner = max(radius - width, 0.0)
        return self.rect(x0 + width, y0 + width, x1 - width, y1 - width, inner, CLEAR)

    def arrow(self, x1, y1, x2, y2, width, head, colour=INK):
        """A shaft ending in a filled head of length `head` at (x2, y2)."""
        angle = math.atan2(y2 - y1, x2 - x1)
        bx, by = x2 - head * math.cos(angle), y2 - head * math.sin(angle)
        self.line(x1, y1, bx, by, width, colour)
        return self.polygon(head_points(x2, y2, angle, head), colour)

    def arc_arrow(self, cx, cy, r, width, start, sweep, head, colour=INK):
        """An arc whose far end carries an arrow head pointing along it."""
        turn = head / r * 180 / math.pi * 0.8
        self.arc(cx, cy, r, width, start, sweep - turn if sweep > 0 else sweep + turn, colour)
        end = start + sweep
        tip = point_on(cx, cy, r, end)
        # The tangent on screen for a counter-clockwise (positive) sweep.
        a = math.radians(end)
        direction = math.atan2(-math.cos(a), -math.sin(a))
        if sweep < 0:
            direction += math.pi
        return self.polygon(head_points(tip[0], tip[1], direction, head), colour)


def point_on(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.cos(a), cy - r * math.sin(a)


def head_points(x, y, angle, length):
    back = angle + math.pi
    spread = 0.62
    return [(x, y),
            (x + length * math.cos(back + spread), y + length * math.sin(back + spread)),
            (x + length * math.cos(back - spread), y + length * math.sin(back - spread))]


def rotated(points, degrees, cx=12.0, cy=12.0):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c)
            for x, y in points]


# --- glyphs: each adds itself to a Glyph, in grid units --------------------

STROKE = 2.2


def play(g):
    g.polygon([(7.5, 4.5), (19.5, 12), (7.5, 19.5)])


def stop(g):
    g.rect(6, 6, 18, 18, 1.5)


def record(colour):
    def draw(g):
        g.arc(12, 12, 8.8, 2.2, colour=colour)
        g.disc(12, 12, 5, colour)
    return draw


def fullscreen(g):
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        cx, cy = 12 - 8.5 * sx, 12 - 8.5 * sy
        g.polyline([(cx, cy + 5.5 * sy), (cx, cy), (cx + 5.5 * sx, cy)], 2.4)
    g.frame(8.5, 9.5, 15.5, 14.5, 1.6, 0.5)


def layout_grid(g):
    g.frame(3.5, 4.5, 20.5, 19.5, 2, 1.5)
    g.line(12, 5, 12, 19, 2)
    g.line(4, 12, 20, 12, 2)


def chevron(direction, width=3.0):
    def draw(g):
        points = [(14.5, 5), (7.5, 12), (14.5, 19)]
        if direction > 0:
            points = [(24 - x, y) for x, y in points]
        g.polyline(points, width)
    return draw


def double_triangle(direction):
    def draw(g):
        for x in (3, 12):
            points = [(x + 9, 5.5), (x, 12), (x + 9, 18.5)]
            if direction > 0:
                points = [(24 - px, py) for px, py in points]
            g.polygon(points)
    return draw


def speaker(g, left=2.5):
    g.polygon([(left, 9), (left + 4, 9), (left + 9.5, 4), (left + 9.5, 20),
               (left + 4, 15), (left, 15)])


def sound_on(g):
    speaker(g)
    g.arc(12, 12, 4.5, 2, -45, 90)
    g.arc(12, 12, 8.5, 2, -50, 100)


def sound_off(g):
    speaker(g)
    g.line(15.5, 8.5, 21.5, 15.5, 2.2)
    g.line(21.5, 8.5, 15.5, 15.5, 2.2)


def one(g, x):
    g.line(x, 6, x, 18, 2.4)
    g.line(x - 2.6, 8.2, x, 6, 2.2)


def original(g):
    one(g, 7.5)
    one(g, 19)
    g.disc(12.5, 9.5, 1.4)
    g.disc(12.5, 15.5, 1.4)


def letter_s(g, x, top, bottom, width):
    r = (bottom - top) / 4
    g.arc(x + r, top + r, r, width, 15, 255)
    g.arc(x + r, bottom - r, r, width, -165, 255)


def letter_d(g, x, top, bottom, width):
    r = (bottom - top) / 2
    g.line(x, top, x, bottom, width)
    g.line(x, top, x + 1.2, top, width)
    g.line(x, bottom, x + 1.2, bottom, width)
    g.arc(x + 1.2, top + r, r, width, -90, 180)


def letter_h(g, x, top, bottom, width):
    g.line(x, top, x, bottom, width)
    g.line(x + 5, top, x + 5, bottom, width)
    g.line(x, (top + bottom) / 2, x + 5, (top + bottom) / 2, width)


def quality(first):
    def draw(g):
        g.frame(1.5, 4, 22.5, 20, 1.6, 2.5)
        first(g, 5, 7.5, 16.5, 1.9)
        letter_d(g, 13.2, 7.5, 16.5, 1.9)
    return draw


def auto_switch(g):
    g.arc_arrow(12, 12, 9.5, 2, 100, 150, 5)
    g.arc_arrow(12, 12, 9.5, 2, 280, 150, 5)
    g.frame(8, 9, 16, 15, 1.6, 1)


def menu_more(g):
    for x in (4, 12, 20):
        g.disc(x, 12, 3.2)


def ptz_pad(g):
    for degrees in (0, 90, 180, 270):
        g.polygon(rotated([(12, 1.5), (7.5, 6.5), (16.5, 6.5)], degrees))
    g.arc(12, 12, 3.6, 2)


def stop_preview(g):
    # Filled, so that it does not pass for the record ring beside it.
    g.disc(12, 12, 10)
    g.rect(8, 8, 16, 16, 1, CLEAR)


def sliders(g):
    for x, knob in ((6, 15), (12, 8), (18, 13)):
        g.line(x, 3.5, x, 20.5, 1.6)
        g.rect(x - 3, knob - 2, x + 3, knob + 2, 1)


def colour_rings(g):
    for cx, cy in ((12, 8.2), (8.2, 14.8), (15.8, 14.8)):
        g.arc(cx, cy, 5.6, 1.8)


def sun(g):
    g.disc(12, 12, 4.2)
    for k in range(8):
        x1, y1 = point_on(12, 12, 6.8, k * 45)
        x2, y2 = point_on(12, 12, 9.6, k * 45)
        g.line(x1, y1, x2, y2, 2)


def contrast(g):
    g.arc(12, 12, 9, 2)
    g.polygon([point_on(12, 12, 9, a) for a in range(-90, 91, 10)])


def drop(g):
    g.disc(12, 14.6, 6.2)
    g.polygon([(12, 2.5), (6.3, 12.2), (17.7, 12.2)])


def switch_record(g):
    g.disc(6.5, 12, 4.5)
    g.arrow(12, 7.5, 22.5, 7.5, 2, 4.5)
    g.arrow(22.5, 16.5, 12, 16.5, 2, 4.5)


def magnifier(g, extra=None):
    g.arc(10, 10, 6.6, 2.3)
    g.line(14.8, 14.8, 20.5, 20.5, 3.2)
    if extra:
        extra(g)


def lens_sign(plus, x, y, half=2.8, width=2):
    def draw(g):
        g.line(x - half, y, x + half, y, width)
        if plus:
            g.line(x, y - half, x, y + half, width)
    return draw


def focus(g):
    g.arc(12, 12, 8.4, 2)
    g.disc(12, 12, 3.4)


def iris(g):
    # Six blades, each running from the rim to the edge of the opening.
    g.arc(12, 12, 9, 2)
    for k in range(6):
        x1, y1 = point_on(12, 12, 9, 60 * k)
        x2, y2 = point_on(12, 12, 4.2, 60 * k + 100)
        g.line(x1, y1, x2, y2, 1.6)


def rotation(g):
    g.arc_arrow(12, 12, 8.5, 2.4, 70, -290, 6)
    g.disc(12, 12, 2.6)


def direction(degrees):
    # A notched head: a plain triangle is near equilateral and, turned by
    # 45 degrees, reads as pointing the wrong way.
    def draw(g):
        g.polygon(rotated([(12, 3), (4, 18), (12, 14), (20, 18)], degrees))
    return draw


def plus(g):
    g.line(4.5, 12, 19.5, 12, 3)
    g.line(12, 4.5, 12, 19.5, 3)


def minus(g):
    g.line(4.5, 12, 19.5, 12, 3)


def lens_button(base, sign_plus):
    """The compact panel's lens buttons: the function's glyph, smaller, at
    the left and its sign at the right."""
    def draw(g):
        shrunk = Glyph()
        base(shrunk)
        for box, inside, colour in shrunk.ops:
            g.ops.append((scaled_box(box), scaled_test(inside), colour))
        lens_sign(sign_plus, 19.5, 12, 3.5, 2.2)(g)
    return draw


SHRINK, SHIFT_X, SHIFT_Y = 0.66, -0.4, 4.1


def scaled_box(box):
    return (box[0] * SHRINK + SHIFT_X, box[1] * SHRINK + SHIFT_Y,
            box[2] * SHRINK + SHIFT_X, box[3] * SHRINK + SHIFT_Y)


def scaled_test(inside):
    return lambda x, y, grow: inside((x - SHIFT_X) / SHRINK, (y - SHIFT_Y) / SHRINK,
                                     lambda w: grow(w * SHRINK) / SHRINK)


def zoom_lens(sign_plus):
    def draw(g):
        magnifier(g, lens_sign(sign_plus, 10, 10, 3, 2))
    return draw


def pencil(g):
    g.polygon([(3.5, 20.5), (5, 14.5), (15, 4.5), (19.5, 9), (9.5, 19)])
    g.line(13, 6.5, 17.5, 11, 1.2, CLEAR)


def eraser(g):
    body = rotated([(4, 9), (20, 9), (20, 16), (4, 16)], -45, 12, 11)
    g.polygon(body)
    cut = rotated([(9.5, 8.5), (9.5, 16.5)], -45, 12, 11)
    g.line(*cut[0], *cut[1], 1.3, CLEAR)
    g.line(3, 21, 21, 21, 1.8)


def video_camera(g):
    g.rect(2.5, 6.5, 15, 17.5, 2)
    g.polygon([(14, 12), (21.5, 7), (21.5, 17)])


def crosshair(g):
    g.arc(12, 12, 6.5, 2)
    for a in (0, 90, 180, 270):
        x1, y1 = point_on(12, 12, 3, a)
        x2, y2 = point_on(12, 12, 10.5, a)
        g.line(x1, y1, x2, y2, 2)


def bulb(lit):
    def draw(g):
        if lit:
            g.disc(12, 10, 6)
            for a in (0, 45, 90, 135, 180):
                x1, y1 = point_on(12, 10, 7.8, a)
                x2, y2 = point_on(12, 10, 10.3, a)
                g.line(x1, y1, x2, y2, 1.8)
        else:
            g.arc(12, 10, 5.2, 1.8)
        g.rect(9.3, 16.2, 14.7, 18.4, 0.6)
        g.rect(10, 19.3, 14, 21.2, 0.6)
    return draw


def wiper(side):
    def draw(g):
        g.arc(12, 20, 15, 1.2, 25, 130)
        tip = point_on(12, 20, 13.5, 90 + 40 * side)
        g.line(12, 20, tip[0], tip[1], 2.8)
        g.disc(12, 20, 2.6)
    return draw


def gear(g):
    for k in range(8):
        g.polygon(rotated([(10.2, 1.8), (13.8, 1.8), (14.3, 6), (9.7, 6)], k * 45))
    g.disc(12, 12, 7.6)
    g.disc(12, 12, 3, CLEAR)


def picture(g):
    g.frame(2.5, 4.5, 21.5, 19.5, 1.8, 1.5)
    g.polygon([(4.5, 17.6), (10, 10.5), (13.5, 14.5), (15.8, 12.2), (19.5, 17.6)])
    g.disc(16.5, 8.8, 1.9)


def document(g):
    g.frame(4.5, 2.5, 19.5, 21.5, 1.8, 1.5)
    for y in (8, 12, 16):
        g.line(8, y, 16, y, 1.6)


def exit_door(g):
    g.polyline([(13, 3.5), (3.5, 3.5), (3.5, 20.5), (13, 20.5)], 2)
    g.arrow(9, 12, 21.5, 12, 2.2, 5)


def padlock(g):
    g.arc(12, 10, 5, 2.2, 0, 180)
    g.line(7, 10, 7, 12, 2.2)
    g.line(17, 10, 17, 12, 2.2)
    g.rect(4.5, 11, 19.5, 21.5, 1.5)
    g.disc(12, 15.2, 1.7, CLEAR)
    g.line(12, 15.5, 12, 18.5, 1.2, CLEAR)


def person(g, x, y, colour=INK):
    g.disc(x, y - 6.5, 3.6, colour)
    g.polygon([point_on(x, y + 4.5, 7, a) for a in range(0, 181, 10)], colour)


def switch_user(g):
    person(g, 15.5, 10)
    g.disc(9, 7.5, 4.8, CLEAR)
    g.polygon([point_on(9, 18, 8.6, a) for a in range(0, 181, 10)], CLEAR)
    person(g, 9, 13.5)


def wand(g):
    g.line(3.5, 20.5, 14.5, 9.5, 2.4)
    for x, y, r in ((18.5, 5.5, 3.2), (9, 4.5, 2.2), (19.5, 14.5, 2.2)):
        g.line(x - r, y, x + r, y, 1.5)
        g.line(x, y - r, x, y + r, 1.5)


def book(g):
    g.polygon([(2.5, 5), (11, 7), (11, 20), (2.5, 18)])
    g.polygon([(13, 7), (21.5, 5), (21.5, 18), (13, 20)])


def about(g):
    g.arc(12, 12, 9.6, 1.8)
    g.disc(12, 7.4, 1.5)
    g.line(12, 11, 12, 17.2, 2.4)


def export_out(g):
    g.polyline([(4, 14), (4, 20.5), (20, 20.5), (20, 14)], 2)
    g.arrow(12, 17, 12, 3, 2.2, 5)


# --- the remote playback page, its windows and its time ruler ---------------

def pause(g):
    g.rect(6, 5, 10.5, 19, 1)
    g.rect(13.5, 5, 18, 19, 1)


def single_frame(g):
    # One frame on: a play head against a bar.
    g.polygon([(5, 5), (15, 12), (5, 19)])
    g.rect(16.5, 5, 19.5, 19, 0.8)


def one_window(g):
    g.frame(3.5, 4.5, 20.5, 19.5, 2, 1.5)


def download(g):
    g.polyline([(4, 14), (4, 20.5), (20, 20.5), (20, 14)], 2)
    g.arrow(12, 3, 12, 17, 2.2, 5)


# --- the local file player's playlist --------------------------------------

def bin_can(g):
    g.line(3.5, 5.5, 20.5, 5.5, 2)
    g.rect(9.5, 2.5, 14.5, 5, 0.8)
    g.polyline([(5.5, 8), (7, 21), (17, 21), (18.5, 8)], 2)
    for x in (9.8, 14.2):
        g.line(x, 10, x, 18, 1.6)


# name -> (size in pixels, glyph). The size is the largest the code shows.
ICONS = {
    # live view: the page's bottom bar (32 x 28 and 24 x 24)
    "mainview-fullscreen": (28, fullscreen),
    "mainview-layout1": (28, layout_grid),
    # the remote playback page's bar (24 x 24), its windows' bars (16) and
    # the time ruler's buttons (20)
    "playback-stop": (28, pause),
    "playback-layout1": (24, one_window),
    "playback-layout4": (24, layout_grid),
    "playback-back_sky": (16, double_triangle(-1)),
    "playback-ff": (16, single_frame),
    "playback-download": (16, download),
    "playback-ruler-left": (20, chevron(-1)),
    "playback-ruler-right": (20, chevron(+1)),
    "playback-ruler-zoomout": (20, zoom_lens(True)),
    "playback-ruler-zoomin": (20, zoom_lens(False)),
    "mainview-play": (28, play),
    "mainview-stop": (28, stop),
    "playback-record": (28, record(INK)),
    "playback-record_r": (28, record(RED)),
    "mainview-prev": (28, chevron(-1)),
    "mainview-next": (28, chevron(+1)),
    "auto-switch-screen": (24, auto_switch),
    "playback-sound_on": (28, sound_on),
    "playback-sound_off": (28, sound_off),
    "original": (28, original),
    "mainview_SD": (24, quality(letter_s)),
    "mainview_HD": (24, quality(letter_h)),
    "hide": (8, chevron(-1, 5)),
    "show": (8, chevron(+1, 5)),
    # a video window's bar, its overflow menu and its context menu (16)
    "menubutton": (8, menu_more),
    "playback-ptz": (16, ptz_pad),
    "playback-exit": (16, stop_preview),
    "playback-rgb": (16, sliders),
    "playback-zoomout": (20, magnifier),
    "switch-record": (16, switch_record),
    "playback-back": (16, double_triangle(-1)),
    "playback-forward": (16, double_triangle(+1)),
    # the local playback window's context menu (16) and the file player's
    # playlist buttons (16 in a 20 x 20 box)
    "local_playback_pre": (16, chevron(-1)),
    "local_playback_next": (16, chevron(+1)),
    "add16": (16, plus),
    "minus16": (16, minus),
    "del16": (16, bin_can),
    # the colour panel (20 x 20 buttons)
    "rgb-color": (16, colour_rings),
    "rgb-brightness": (16, sun),
    "rgb-contrast": (16, contrast),
    "rgb-saturation": (16, drop),
    # the PTZ panel: 15 x 15 in its pad and tool buttons
    "mainview_ptz_up": (15, direction(0)),
    "mainview_ptz_upperright": (15, direction(45)),
    "mainview_ptz_right": (15, direction(90)),
    "mainview_ptz_lowerright": (15, direction(135)),
    "mainview_ptz_lower": (15, direction(180)),
    "mainview_ptz_lowerleft": (15, direction(225)),
    "mainview_ptz_left": (15, direction(270)),
    "mainview_ptz_upperleft": (15, direction(315)),
    "mainview_ptz_rotation": (15, rotation),
    "mainview_ptz_plus": (15, plus),
    "mainview_ptz_minus": (15, minus),
    "mainview_ptz_amplifition": (18, magnifier),
    "mainview_ptz_rightmiddle": (15, focus),
    "mainview_ptz_rightdown": (15, iris),
    "Ptz_Zoom+": (25, zoom_lens(True)),
    "Ptz_Zoom-": (25, zoom_lens(False)),
    "Ptz_focus+": (25, lens_button(focus, True)),
    "Ptz_Focus-": (25, lens_button(focus, False)),
    "Ptz_IRIS+": (25, lens_button(iris, True)),
    "Ptz_IRIS-": (25, lens_button(iris, False)),
    "mainview_ptz": (15, play),
    "mainview_ptz_start": (15, play),
    "mainview_ptz_stop": (15, stop),
    "mainview_ptz_pen": (15, pencil),
    "mainview_ptz_eas": (15, eraser),
    "mainview_ptz_pattren_video": (15, video_camera),
    "mainview_ptz_positioning": (16, crosshair),
    "mainview_ptz_light": (16, bulb(True)),
    "mainview_ptz_nonelight": (16, bulb(False)),
    "mainview_ptz_wiperleft": (16, wiper(+1)),
    "mainview_ptz_wiperright": (16, wiper(-1)),
    # the device list's remote configuration button
    "control": (16, gear),
    # the main window's menus
    "openpicture": (16, picture),
    "openvideo": (16, video_camera),
    "openlog": (16, document),
    "exit": (16, exit_door),
    "lockmenu": (16, padlock),
    "switchuser": (16, switch_user),
    "openwizard": (16, wand),
    "openmanual": (16, book),
    "about": (16, about),
    # The details mark of a log row (its tool tip holds the details).
    "info": (16, about),
    "mainwindow-import-out": (16, export_out),
    # the map canvas's move panel (icon size 30 in 25 x 25 buttons)
    "emap-move-up": (30, direction(0)),
    "emap-move-left": (30, direction(270)),
    "emap-move-right": (30, direction(90)),
    "emap-move-down": (30, direction(180)),
    "emap-full-screen": (30, fullscreen),
    "emap-scacle-add": (30, zoom_lens(True)),
    "emap-scacle-reduce": (30, zoom_lens(False)),
}


def render(size, draw):
    glyph = Glyph()
    draw(glyph)
    side = size * SAMPLES
    scale = size / GRID
    unit = GRID / side
    min_units = MIN_STROKE_PX / scale

    def grow(width):
        return max(width, min_units)

    samples = [None] * (side * side)
    for box, inside, colour in glyph.ops:
        x0 = max(0, int(box[0] / unit) - 1)
        y0 = max(0, int(box[1] / unit) - 1)
        x1 = min(side, int(box[2] / unit) + 2)
        y1 = min(side, int(box[3] / unit) + 2)
        for sy in range(y0, y1):
            y = (sy + 0.5) * unit
            row = sy * side
            for sx in range(x0, x1):
                if inside((sx + 0.5) * unit, y, grow):
                    samples[row + sx] = colour
    return downsample(with_halo(samples, side), size)


def with_halo(samples, side):
    reach = round(HALO_PX * SAMPLES)
    offsets = [(dx, dy) for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1)
               if dx * dx + dy * dy <= reach * reach]
    result = list(samples)
    for y in range(side):
        for x in range(side):
            if samples[y * side + x]:
                continue
            for dx, dy in offsets:
                nx, ny = x + dx, y + dy
                if 0 <= nx < side and 0 <= ny < side and samples[ny * side + nx]:
                    result[y * side + x] = HALO
                    break
    return result


def downsample(samples, size):
    side = size * SAMPLES
    count = SAMPLES * SAMPLES
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            # Premultiplied, so that a half-covered pixel keeps the glyph's hue.
            r = g = b = a = 0
            for sy in range(y * SAMPLES, (y + 1) * SAMPLES):
                for sx in range(x * SAMPLES, (x + 1) * SAMPLES):
                    colour = samples[sy * side + sx]
                    if colour:
                        r += colour[0] * colour[3]
                        g += colour[1] * colour[3]
                        b += colour[2] * colour[3]
                        a += colour[3]
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(a / count)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "src/resources/res/gray1")
    only = set(sys.argv[2:])
    for name, (size, draw) in ICONS.items():
        if not only or name in only:
            folder.joinpath(name + ".png").write_bytes(png(render(size, draw)))


if __name__ == "__main__":
    main()
