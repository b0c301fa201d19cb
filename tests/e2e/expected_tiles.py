#!/usr/bin/env python3
"""Writes the tile set that ripping display screenshots in turn must give.

Usage: expected_tiles.py OUT (full|half|all):PICTURE.pgm ...

"all" takes every block of a picture of any size, row by row.

Written from the tile format alone, to check the program from outside: each
16 x 16 block is four 8 x 8 tiles (top-left, top-right, bottom-left,
bottom-right), each row of a tile a low-plane byte and a high-plane byte,
leftmost pixel in bit 7; white 0, light grey 1, dark grey 2, black 3.
"""
import sys

INDEX = {255: 0, 170: 1, 85: 2, 0: 3}


def read_pgm(path):
    data = open(path, 'rb').read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b'P5' and fields[3] == b'255', path
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][:width * height] if len(fields) > 4 else b''
    return width, [pixels[y * width:(y + 1) * width] for y in range(height)]


def block(rows, x0, y0):
    out = bytearray()
    for ty, tx in ((0, 0), (0, 8), (8, 0), (8, 8)):
        for r in range(8):
            low = high = 0
            for k in range(8):
                index = INDEX.get(rows[y0 + ty + r][x0 + tx + k], 0)
                low |= (index & 1) << (7 - k)
                high |= (index >> 1) << (7 - k)
            out += bytes((low, high))
    return bytes(out)


def main():
    tiles, seen = bytearray(), set()
    for arg in sys.argv[2:]:
        mode, path = arg.split(':', 1)
        picture_width, rows = read_pgm(path)
        first, width = {'half': (8, 144), 'full': (0, 160), 'all': (0, picture_width)}[mode]
        height = len(rows) if mode == 'all' else 144
        for y0 in range(0, height, 16):
            for x0 in range(first, first + width, 16):
                b = block(rows, x0, y0)
                if b not in seen:
                    seen.add(b)
                    tiles += b
    open(sys.argv[1], 'wb').write(tiles)
    print(len(tiles) // 64)


main()
