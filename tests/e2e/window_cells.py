#!/usr/bin/env python3
"""Reads cells of the Varnek window from an X server (xwd) and names the
glyph each shows, from the glyphs' own dots.

  window_cells.py WINDOW_ID glyphs COLUMN ROW [SECONDS]
      prints, one a line, the marker glyph (167-170) that the cell shows in
      light red on black, dot for dot, at each look for SECONDS, or
      'other' when it shows none of them
  window_cells.py WINDOW_ID white COLUMN ROW LENGTH
      prints how many pixels of LENGTH cells from COLUMN on ROW are white
"""
import struct
import subprocess
import sys
import time

# The marker's four glyphs, 16 rows of 8 dots each.
MARKER = {
    167: [0, 0, 0, 0, 0, 0, 0x18, 0x18, 0, 0, 0, 0, 0, 0, 0, 0],
    168: [0, 0, 0, 0, 0, 0x24, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0],
    169: [0, 0, 0, 0, 0x42, 0, 0, 0, 0, 0x42, 0, 0, 0, 0, 0, 0],
    170: [0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0x81, 0, 0, 0, 0, 0],
}
LIGHT_RED, BLACK, WHITE = 0xFF5555, 0x000000, 0xFFFFFF


def grab(window):
    data = subprocess.run(["xwd", "-silent", "-id", window], check=True, stdout=subprocess.PIPE).stdout
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = h[7], h[11], h[12], h[19]
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def pixel(x, y):
        at = offset + y * bytes_per_line + x * step
        return int.from_bytes(data[at:at + step], order) & 0xFFFFFF

    return width, height, pixel


def cell_glyph(window, column, row):
    width, _, pixel = grab(window)
    scale = width // 720
    for code, rows in MARKER.items():
        if all(pixel(((column - 1) * 9 + dot) * scale + sx, ((row - 1) * 16 + line) * scale + sy) ==
               (LIGHT_RED if dot < 8 and rows[line] & (0x80 >> dot) else BLACK)
               for line in range(16) for dot in range(9) for sx in range(scale) for sy in range(scale)):
            return str(code)
    return "other"


def main():
    window, what, column, row = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if what == "glyphs":
        end = time.time() + float(sys.argv[5] if len(sys.argv) > 5 else 2)
        while time.time() < end:
            print(cell_glyph(window, column, row), flush=True)
    elif what == "white":
        width, _, pixel = grab(window)
        scale = width // 720
        length = int(sys.argv[5])
        print(sum(pixel(x * scale, ((row - 1) * 16 + line) * scale) == WHITE
                  for x in range((column - 1) * 9, (column - 1 + length) * 9) for line in range(16)))


main()
