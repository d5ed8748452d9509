#!/usr/bin/env python3
"""Writes font.inc: the demo's 8x8 font, one page per glyph row, as the graphics chip's
character mode reads it (the top row of an 8-line zone comes from the highest page)."""

GLYPHS = {
' ': ["........"] * 8,
'A': ["..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX.", "........"],
'B': ["XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "........"],
'C': [".XXXXX..", "XX...XX.", "XX......", "XX......", "XX......", "XX...XX.", ".XXXXX..", "........"],
'D': ["XXXXX...", "XX..XX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX..XX..", "XXXXX...", "........"],
'E': ["XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......", "XX......", "XXXXXXX.", "........"],
'F': ["XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......", "XX......", "XX......", "........"],
'G': [".XXXXX..", "XX...XX.", "XX......", "XX.XXXX.", "XX...XX.", "XX...XX.", ".XXXXXX.", "........"],
'H': ["XX...XX.", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX.", "XX...XX.", "........"],
'I': [".XXXXXX.", "...XX...", "...XX...", "...XX...", "...XX...", "...XX...", ".XXXXXX.", "........"],
'J': ["....XXX.", ".....XX.", ".....XX.", ".....XX.", "XX...XX.", "XX...XX.", ".XXXXX..", "........"],
'K': ["XX...XX.", "XX..XX..", "XX.XX...", "XXXX....", "XX.XX...", "XX..XX..", "XX...XX.", "........"],
'L': ["XX......", "XX......", "XX......", "XX......", "XX......", "XX......", "XXXXXXX.", "........"],
'M': ["XX...XX.", "XXX.XXX.", "XXXXXXX.", "XX.X.XX.", "XX...XX.", "XX...XX.", "XX...XX.", "........"],
'N': ["XX...XX.", "XXX..XX.", "XXXX.XX.", "XX.XXXX.", "XX..XXX.", "XX...XX.", "XX...XX.", "........"],
'O': [".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XXXXX..", "........"],
'P': ["XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX......", "XX......", "XX......", "........"],
'Q': [".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.", "XX..XX..", ".XXX.XX.", "........"],
'R': ["XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX.XX...", "XX..XX..", "XX...XX.", "........"],
'S': [".XXXXX..", "XX...XX.", "XX......", ".XXXXX..", ".....XX.", "XX...XX.", ".XXXXX..", "........"],
'T': ["XXXXXXX.", "...XX...", "...XX...", "...XX...", "...XX...", "...XX...", "...XX...", "........"],
'U': ["XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XXXXX..", "........"],
'V': ["XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", "...X....", "........"],
'W': ["XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.", "XXXXXXX.", "XXX.XXX.", "XX...XX.", "........"],
'X': ["XX...XX.", ".XX.XX..", "..XXX...", "..XXX...", "..XXX...", ".XX.XX..", "XX...XX.", "........"],
'Y': ["XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", "...XX...", "...XX...", "...XX...", "........"],
'Z': ["XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....", ".XX.....", "XXXXXXX.", "........"],
'0': [".XXXXX..", "XX..XXX.", "XX.XXXX.", "XXXX.XX.", "XXX..XX.", "XX...XX.", ".XXXXX..", "........"],
'1': ["...XX...", "..XXX...", ".XXXX...", "...XX...", "...XX...", "...XX...", ".XXXXXX.", "........"],
'2': [".XXXXX..", "XX...XX.", ".....XX.", "...XXX..", ".XXX....", "XX......", "XXXXXXX.", "........"],
'3': [".XXXXX..", "XX...XX.", ".....XX.", "..XXXX..", ".....XX.", "XX...XX.", ".XXXXX..", "........"],
'4': ["....XXX.", "...XXXX.", "..XX.XX.", ".XX..XX.", "XXXXXXX.", ".....XX.", ".....XX.", "........"],
'5': ["XXXXXXX.", "XX......", "XXXXXX..", ".....XX.", ".....XX.", "XX...XX.", ".XXXXX..", "........"],
'6': ["..XXXX..", ".XX.....", "XX......", "XXXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "........"],
'7': ["XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....", "..XX....", "..XX....", "........"],
'8': [".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXX..", "........"],
'9': [".XXXXX..", "XX...XX.", "XX...XX.", ".XXXXXX.", ".....XX.", "....XX..", ".XXXX...", "........"],
'!': ["...XX...", "...XX...", "...XX...", "...XX...", "...XX...", "........", "...XX...", "........"],
'.': ["........", "........", "........", "........", "........", "...XX...", "...XX...", "........"],
',': ["........", "........", "........", "........", "...XX...", "...XX...", "..XX....", "........"],
':': ["........", "...XX...", "...XX...", "........", "...XX...", "...XX...", "........", "........"],
'-': ["........", "........", "........", ".XXXXX..", "........", "........", "........", "........"],
'/': [".....XX.", "....XX..", "...XX...", "..XX....", ".XX.....", "XX......", "X.......", "........"],
'?': [".XXXXX..", "XX...XX.", ".....XX.", "...XXX..", "...XX...", "........", "...XX...", "........"],
'*': ["........", ".XX.XX..", "..XXX...", "XXXXXXX.", "..XXX...", ".XX.XX..", "........", "........"],
}

def wide_font(half, name):
    """The glyphs for the 160A title, twice as tall: each glyph row fills two lines of an
    8-line zone, so one zone shows the top half (rows 0-3) and the next the bottom half (rows
    4-7). Two bytes a glyph (8 pixels of two bits), brighter towards the top; glyph k sits at
    index 2k of each page."""
    colour_of_row = [3, 3, 2, 2, 2, 1, 1, 1]
    lines = [f"; The demo's tall title font, {half} half, written by font.py: glyph for code c",
             "; at index 2 * (c - $20) of page 7 - line, in 160A pixels.", ""]
    for page in range(8):
        row = (7 - page) // 2 + (0 if half == "top" else 4)
        data = [0] * 192
        for ch, art in GLYPHS.items():
            k = ord(ch) - 0x20
            bits = "".join(format(colour_of_row[row], "02b") if c == "X" else "00" for c in art[row])
            data[2 * k] = int(bits[:8], 2)
            data[2 * k + 1] = int(bits[8:], 2)
        lines.append(f"; zone line {7 - page}: glyph row {row}")
        for i in range(0, 192, 16):
            lines.append("    .byte " + ", ".join(f"${b:02X}" for b in data[i:i + 16]))
        lines.append("    .res $40, 0")
    with open(name, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    wide_font("top", "titletop.inc")
    wide_font("bottom", "titlebottom.inc")
    lines = ["; The demo's 8x8 font, written by font.py. Page 7 - r holds row r of every glyph,",
             "; indexed by the character's code; unused codes are blank.", ""]
    for page in range(8):
        row = 7 - page
        codes = [0] * 96  # codes 0x20-0x7F
        for ch, art in GLYPHS.items():
            codes[ord(ch) - 0x20] = int(art[row].replace('.', '0').replace('X', '1'), 2)
        lines.append(f"; glyph row {row}")
        lines.append("    .res $20, 0")
        for i in range(0, 96, 16):
            lines.append("    .byte " + ", ".join(f"${b:02X}" for b in codes[i:i + 16]))
        lines.append("    .res $80, 0")
    with open("font.inc", "w") as f:
        f.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
