#!/usr/bin/env python3
"""Draws the engine's bitmaps (tree images, status icons) and writes them as BMP
files beside this script; the build compiles those files into the program."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def new_strip(count):
    return [[WHITE] * (16 * count) for _ in range(16)]


def put(img, x, y, c):
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = c


def rect(img, ox, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                put(img, ox + x, y, c)
            elif fill is not None:
                put(img, ox + x, y, fill)


def disc(img, ox, cx, cy, r, c, edge=BLACK):
    for y in range(16):
        for x in range(16):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= r * r:
                put(img, ox + x, y, edge if d > (r - 1) ** 2 else c)


def line(img, ox, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        put(img, ox + round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)


def triangle(img, ox, c):
    for y in range(2, 15):
        half = (y - 2) * 7 // 12
        for x in range(8 - half - 1, 8 + half + 1):
            edge = x in (8 - half - 1, 8 + half) or y == 14
            put(img, ox + x, y, BLACK if edge else c)


def bmp_bytes(img):
    h = len(img)
    w = len(img[0])
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        r = bytearray()
        for x in range(w):
            cr, cg, cb = img[y][x]
            r += bytes((cb, cg, cr))
        r += b"\0" * (row - len(r))
        data += r
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return bytes(header + info + data)


def status_icons():
    img = new_strip(4)
    disc(img, 0, 7.5, 7.5, 6.5, (0, 170, 0))           # OK
    line(img, 0, 4, 8, 7, 11, WHITE)
    line(img, 0, 7, 11, 11, 4, WHITE)
    triangle(img, 16, (255, 210, 0))                    # warning
    line(img, 16, 8, 6, 8, 10, BLACK)
    put(img, 16 + 8, 12, BLACK)
    disc(img, 32, 7.5, 7.5, 6.5, (210, 0, 0))           # error
    line(img, 32, 5, 5, 10, 10, WHITE)
    line(img, 32, 10, 5, 5, 10, WHITE)
    disc(img, 48, 7.5, 7.5, 6.5, (160, 160, 160))       # no response
    line(img, 48, 5, 8, 10, 8, WHITE)
    return img


# One colour and shape per tree image; unused ones get a plain grey box.
TREE = {
    0: ("server", (0, 0, 160)), 1: ("disc", (120, 120, 200)), 2: ("box", (90, 90, 90)),
    4: ("stack", (0, 120, 120)), 8: ("card", (0, 128, 0)), 12: ("leaf", (0, 150, 80)),
    14: ("bars", (160, 0, 160)), 15: ("bolt", (200, 140, 0)), 16: ("chip", (60, 60, 60)),
    17: ("strip", (0, 100, 0)), 20: ("board", (0, 110, 60)), 21: ("net", (0, 90, 200)),
    22: ("drum", (100, 100, 100)), 23: ("battery", (40, 40, 40)), 25: ("bolt", (230, 180, 0)),
    26: ("fan", (70, 70, 160)), 27: ("thermo", (200, 0, 0)), 28: ("error", (210, 0, 0)),
    29: ("bars", (0, 100, 160)), 30: ("warning", (255, 210, 0)), 31: ("drum", (0, 150, 0)),
    32: ("lock", (150, 110, 0)), 33: ("box", (130, 60, 0)), 35: ("stack", (80, 80, 80)),
}


def tree_images():
    img = new_strip(39)
    for i in range(39):
        ox = i * 16
        shape, c = TREE.get(i, ("box", (192, 192, 192)))
        if shape == "server":
            rect(img, ox, 4, 1, 11, 14, BLACK, c)
            line(img, ox, 6, 4, 9, 4, WHITE)
            line(img, ox, 6, 7, 9, 7, WHITE)
        elif shape in ("disc", "fan"):
            disc(img, ox, 7.5, 7.5, 6.5, c)
            disc(img, ox, 7.5, 7.5, 1.5, WHITE)
        elif shape == "stack":
            for y in (2, 6, 10):
                rect(img, ox, 2, y, 13, y + 3, BLACK, c)
        elif shape in ("card", "board", "chip"):
            rect(img, ox, 1, 4, 14, 11, BLACK, c)
            for x in range(3, 13, 3):
                line(img, ox, x, 12, x, 14, BLACK)
        elif shape == "leaf":
            disc(img, ox, 7.5, 6.5, 5.5, c)
            line(img, ox, 7, 10, 7, 15, BLACK)
        elif shape == "bars":
            for k, hgt in enumerate((5, 9, 12)):
                rect(img, ox, 2 + k * 4, 14 - hgt, 4 + k * 4, 14, BLACK, c)
        elif shape == "bolt":
            line(img, ox, 9, 1, 4, 8, c)
            line(img, ox, 4, 8, 11, 8, c)
            line(img, ox, 11, 8, 6, 15, c)
        elif shape == "strip":
            rect(img, ox, 0, 5, 15, 10, BLACK, c)
        elif shape == "net":
            disc(img, ox, 7.5, 7.5, 6.5, c)
            line(img, ox, 1, 7, 14, 7, WHITE)
            line(img, ox, 7, 1, 7, 14, WHITE)
        elif shape == "drum":
            rect(img, ox, 2, 3, 13, 12, BLACK, c)
            line(img, ox, 3, 10, 12, 10, WHITE)
        elif shape == "battery":
            rect(img, ox, 1, 4, 13, 11, BLACK, (200, 200, 200))
            rect(img, ox, 14, 6, 15, 9, BLACK, c)
            rect(img, ox, 2, 5, 7, 10, c, c)
        elif shape == "thermo":
            rect(img, ox, 6, 1, 9, 10, BLACK, WHITE)
            disc(img, ox, 7.5, 12, 3, c)
            line(img, ox, 7, 5, 7, 10, c)
        elif shape == "error":
            disc(img, ox, 7.5, 7.5, 6.5, c)
            line(img, ox, 5, 5, 10, 10, WHITE)
            line(img, ox, 10, 5, 5, 10, WHITE)
        elif shape == "warning":
            triangle(img, ox, c)
            line(img, ox, 8, 6, 8, 10, BLACK)
            put(img, ox + 8, 12, BLACK)
        elif shape == "lock":
            rect(img, ox, 3, 7, 12, 14, BLACK, c)
            rect(img, ox, 5, 2, 10, 7, BLACK)
        else:
            rect(img, ox, 2, 2, 13, 13, BLACK, c)
    return img


def main():
    images = {"tree_images": tree_images(), "status_icons": status_icons()}
    for name, img in images.items():
        with open(os.path.join(HERE, name + ".bmp"), "wb") as f:
            f.write(bmp_bytes(img))


if __name__ == "__main__":
    main()
