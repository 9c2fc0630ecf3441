#!/usr/bin/env python3
"""Draws the Health Alerts page's module images (bitmap 168): eight cells of
17 x 16 pixels on white, the mask colour. Cells 0 to 3 are the active DDE,
e-mail, sound and screen modules, 4 to 7 the same modules inactive (greyed).
Writes modules.bmp beside this script; the build compiles the file in."""
import os, struct

CW, H = 17, 16
W = CW * 8
WHITE = (255, 255, 255)
px = [[WHITE for _ in range(W)] for _ in range(H)]


def put(cell, x, y, c):
    if 0 <= x < CW and 0 <= y < H:
        px[y][cell * CW + x] = c


def box(cell, x0, y0, x1, y1, fill, edge):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(cell, x, y, edge if x in (x0, x1) or y in (y0, y1) else fill)


def line(cell, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        put(cell, round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)


def dde(cell, a, b, c):
    # two windows joined by a double arrow: one program relaying to another
    box(cell, 0, 2, 6, 8, a, c)
    box(cell, 10, 7, 16, 13, b, c)
    line(cell, 4, 10, 9, 10, c)
    line(cell, 7, 4, 12, 4, c)
    put(cell, 8, 9, c); put(cell, 8, 11, c)
    put(cell, 11, 3, c); put(cell, 11, 5, c)


def email(cell, a, c):
    box(cell, 1, 3, 15, 12, a, c)
    line(cell, 1, 3, 8, 8, c)
    line(cell, 15, 3, 8, 8, c)


def sound(cell, a, c, waves):
    box(cell, 1, 6, 4, 10, a, c)
    for i in range(5):
        line(cell, 5 + i, 5 - i, 5 + i, 11 + i, c if i in (0, 4) else a)
    line(cell, 5, 5, 9, 1, c)
    line(cell, 5, 11, 9, 15, c)
    for x, top, bot in ((12, 5, 11), (14, 3, 13)):
        line(cell, x, top, x, bot, waves)


def screen(cell, a, c, d):
    box(cell, 1, 1, 15, 11, a, c)
    box(cell, 3, 3, 13, 9, d, d)
    line(cell, 8, 12, 8, 13, c)
    line(cell, 4, 14, 12, 14, c)


def draw(base, active):
    if active:
        dde(base + 0, (255, 255, 160), (160, 224, 255), (0, 0, 0))
        email(base + 1, (255, 248, 208), (96, 64, 0))
        sound(base + 2, (64, 160, 64), (0, 64, 0), (0, 128, 0))
        screen(base + 3, (192, 192, 192), (0, 0, 0), (0, 96, 192))
    else:
        g, e = (216, 216, 216), (128, 128, 128)
        dde(base + 0, g, g, e)
        email(base + 1, g, e)
        sound(base + 2, g, e, e)
        screen(base + 3, (208, 208, 208), e, (176, 176, 176))


draw(0, True)
draw(4, False)

row = W * 3
pad = (4 - row % 4) % 4
data = b''.join(bytes(c for p in px[y] for c in (p[2], p[1], p[0])) + b'\0' * pad for y in reversed(range(H)))
header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'modules.bmp'), 'wb') as f:
    f.write(header + info + data)
