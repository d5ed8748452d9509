#!/usr/bin/env python3
"""Writes glyphs.inc: the graphics pages of the board demos.

Eight pages of 160A graphics (two bits a pixel, four pixels a byte). Maria reads an 8-line
zone's top line from the highest page, so page p holds row 7 - p of every shape. Bytes 0-15
are the hex digits (3 x 5 pixels, rows 1-5), bytes 16-63 are solid, for the block and the bar.
"""
DIGITS = [
    "111 101 101 101 111", "010 110 010 010 111", "111 001 111 100 111", "111 001 111 001 111",
    "101 101 111 001 001", "111 100 111 001 111", "111 100 111 101 111", "111 001 010 010 010",
    "111 101 111 101 111", "111 101 111 001 111", "111 101 111 101 101", "110 101 110 101 110",
    "111 100 100 100 111", "110 101 101 101 110", "111 100 110 100 111", "111 100 110 100 100",
]


def row_byte(bits):
    value = 0
    for i, b in enumerate(bits):
        if b == "1":
            value |= 3 << (6 - 2 * i)
    return value


lines = ["; Written by glyphs.py: the graphics pages of the board demos."]
for page in range(8):
    row = 7 - page
    data = []
    for d in DIGITS:
        rows = d.split()
        data.append(row_byte(rows[row - 1]) if 1 <= row <= 5 else 0)
    data += [0xFF] * 48
    lines.append("; page %d: row %d" % (page, row))
    for i in range(0, 64, 16):
        lines.append("    .byte " + ", ".join("$%02X" % b for b in data[i:i + 16]))
    lines.append("    .res 192, 0")
open("glyphs.inc", "w").write("\n".join(lines) + "\n")
