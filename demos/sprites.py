#!/usr/bin/env python3
"""Writes sprites.inc: the demo's object graphics, as 24 pages from $A000. Pages $A8-$AF hold
the sprites (row r of every sprite on page $AF - r); the pages around them are blank, so an
object can start at any line of an 8-line zone and the rows above and below it fetch zeros."""

# 160A: two bits per pixel, colours 1-3 of the header's palette; '.' is transparent.
SHIP = [
    "...33...",
    "...33...",
    "..3223..",
    ".312213.",
    "31122113",
    "33111133",
    "3..11..3",
    "...22...",
]
BULLET = [
    ".33.",
    ".33.",
    "3223",
    ".22.",
    ".22.",
    ".11.",
    ".11.",
    "....",
]
# 160B: each pixel is a palette (0-3, added to 4) and a colour (1-3): written "pc", ".." clear.
ORB = [
    "......0101......",
    "....01020202....",
    "..010203030302..",
    "..010203030302..",
    "..010202030302..",
    "..010102020201..",
    "....01010101....",
    "......0101......",
]
# 320A: one bit per column.
COMET = [
    "......................XXXXX.....",
    "..............XX..XXXXXXXXXXX...",
    "....X...XXXXXXXXXXXXXXXXXXXXXX..",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.",
    "....X...XXXXXXXXXXXXXXXXXXXXXX..",
    "..............XX..XXXXXXXXXXX...",
    "......................XXXXX.....",
]

OFFSET_SHIP, OFFSET_ORB, OFFSET_BULLET, OFFSET_COMET = 0, 2, 6, 8


def row160a(art):
    bits = "".join("00" if c == "." else format(int(c), "02b") for c in art)
    return [int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)]


def row160b(art):
    out = []
    for i in range(0, len(art), 4):
        a, b = art[i:i + 2], art[i + 2:i + 4]
        pa, ca = (0, 0) if a == ".." else (int(a[0]), int(a[1]))
        pb, cb = (0, 0) if b == ".." else (int(b[0]), int(b[1]))
        out.append(ca << 6 | cb << 4 | pa << 2 | pb)
    return out


def row320a(art):
    bits = art.replace(".", "0").replace("X", "1")
    return [int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)]


def main():
    pages = [[0] * 256 for _ in range(24)]
    for r in range(8):
        page = pages[8 + 7 - r]
        for i, b in enumerate(row160a(SHIP[r])):
            page[OFFSET_SHIP + i] = b
        for i, b in enumerate(row160b(ORB[r])):
            page[OFFSET_ORB + i] = b
        for i, b in enumerate(row160a(BULLET[r])):
            page[OFFSET_BULLET + i] = b
        for i, b in enumerate(row320a(COMET[r])):
            page[OFFSET_COMET + i] = b
    lines = ["; The demo's object graphics, written by sprites.py.", ""]
    for n, page in enumerate(pages):
        lines.append(f"; page ${0xA0 + n:02X}")
        used = max((i + 1 for i, b in enumerate(page) if b), default=0)
        for i in range(0, used, 16):
            lines.append("    .byte " + ", ".join(f"${b:02X}" for b in page[i:min(i + 16, used)]))
        lines.append(f"    .res {256 - used}, 0")
    with open("sprites.inc", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
