#!/usr/bin/env python3
"""Draws the program icon: a lit sphere wearing a 8 x 8 grid, as a sculpted
prim is a grid wrapped onto a shape. 48 x 48 RGB PNG without alpha, the
picture that the About box and the window icon show."""
import math
import pathlib
import struct
import zlib

SIZE = 48


def png_rgb(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def pixel(px, py):
    # Four samples a pixel keep the sphere's rim smooth.
    total = [0.0, 0.0, 0.0]
    for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
        x = (px + sx - SIZE / 2) / (SIZE * 0.42)
        y = (SIZE / 2 - (py + sy)) / (SIZE * 0.42)
        r2 = x * x + y * y
        if r2 > 1.0:
            t = (py + sy) / SIZE
            colour = (40 + 30 * t, 60 + 40 * t, 110 + 60 * t)
        else:
            z = math.sqrt(1.0 - r2)
            light = max(0.0, (-0.4 * x + 0.5 * y + 0.77 * z)) * 0.8 + 0.2
            # The grid in longitude and latitude of a sphere tilted toward the viewer.
            tilt = 0.5
            yy = y * math.cos(tilt) + z * math.sin(tilt)
            zz = -y * math.sin(tilt) + z * math.cos(tilt)
            lon = math.atan2(x, zz) / (2 * math.pi) * 8
            lat = math.asin(max(-1.0, min(1.0, yy))) / math.pi * 8
            on_line = min(abs(lon - round(lon)), abs(lat - round(lat))) < 0.07
            base = (250, 190, 60) if not on_line else (200, 60, 40)
            colour = tuple(c * light for c in base)
        for i in range(3):
            total[i] += colour[i] / 4
    return [max(0, min(255, int(round(c)))) for c in total]


def main():
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            row.extend(pixel(px, py))
        rows.append(row)
    out = pathlib.Path(__file__).with_name("vorlan.png")
    out.write_bytes(png_rgb(SIZE, SIZE, rows))
    print(out)


if __name__ == "__main__":
    main()
