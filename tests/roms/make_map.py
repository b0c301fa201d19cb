#!/usr/bin/env python3
"""Builds the background of the test ROMs from real display screenshots.

Four screens of tests/data/screens are laid out on the machine's 32 x 32 tile
map (two across, two down, cut at the map's edge); their distinct 8 x 8 tiles
become the tile data, in the order first met. Writes map.inc: Tiles, Map and
Status (two rows of the window's map, made of the same tiles), as DB lines.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCREENS = os.path.join(HERE, '..', 'data', 'screens')
LAYOUT = [['acid2', 'tearing'], ['tellinglys', 'cpu-instrs']]
SHADE = {255: 0, 170: 1, 85: 2, 0: 3}


def read_pgm(name):
    data = open(os.path.join(SCREENS, name + '.pgm'), 'rb').read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b'P5' and int(depth) == 255
    return int(width), int(height), pixels


def tiles_of(name):
    width, height, pixels = read_pgm(name)
    rows = []
    for ty in range(height // 8):
        row = []
        for tx in range(width // 8):
            row.append(tuple(SHADE[pixels[(ty * 8 + y) * width + tx * 8 + x]]
                             for y in range(8) for x in range(8)))
        rows.append(row)
    return rows


def planar(tile):
    out = []
    for y in range(8):
        low = high = 0
        for x in range(8):
            shade = tile[y * 8 + x]
            low |= (shade & 1) << (7 - x)
            high |= (shade >> 1) << (7 - x)
        out += [low, high]
    return out


def main():
    screens = [[tiles_of(name) for name in row] for row in LAYOUT]
    grid = []
    for band in screens:
        for ty in range(len(band[0])):
            grid.append([t for screen in band for t in screen[ty]])
    grid = [row[:32] for row in grid[:32]]
    index = {}
    for row in grid:
        for tile in row:
            index.setdefault(tile, len(index))
    if len(index) > 256:
        sys.exit('%d distinct tiles; the map holds 256' % len(index))
    by_number = sorted(index, key=index.get)
    lines = ['; Made by make_map.py from %s; do not edit.' % ', '.join(sum(LAYOUT, [])), '',
             'SECTION "Background", ROM0', 'Tiles::']
    for tile in by_number:
        lines.append('    db ' + ', '.join('$%02X' % b for b in planar(tile)))
    lines += ['TilesEnd::', 'Map::']
    for row in grid:
        lines.append('    db ' + ', '.join('$%02X' % index[t] for t in row))
    # The status bar: the first screen's top two rows, which are text.
    lines.append('Status::')
    for row in grid[:2]:
        lines.append('    db ' + ', '.join('$%02X' % index[t] for t in row))
    open(os.path.join(HERE, 'map.inc'), 'w').write('\n'.join(lines) + '\n')
    print('%d distinct tiles' % len(index))


main()
