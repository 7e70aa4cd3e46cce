#!/usr/bin/env python3
"""Draws the program icon: a lit sphere wearing a 8 x 8 grid, as a sculpted
prim is a grid wrapped onto a shape, on a blue tile.

Without arguments it writes vorlan.png beside this script: the 48 x 48 RGB PNG
without alpha that the About box and the window icon show. With --hicolor DIR
it writes the desktop's icon set from the same drawing: DIR/NxN/apps/NAME.png
for every size the desktop asks for and DIR/scalable/apps/NAME.svg. With
--ico FILE it writes the Windows icon: FILE holds the drawing at 16, 32, 48
and 256 pixels, each as a PNG.

Python 3 standard library only."""
import argparse
import math
import pathlib
import struct

from png_file import png_bytes

HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 32, 48, 256)

# The drawing, in units of the icon's size: the sphere's radius, the grid's
# cells per turn and per half turn, how far the grid is tilted toward the
# viewer, the grid line's half width in cells, and the light's direction.
RADIUS = 0.42
CELLS = 8
TILT = 0.5
LINE = 0.07
LIGHT = (-0.4, 0.5, 0.77)
SPHERE_COLOUR = (250, 190, 60)
LINE_COLOUR = (200, 60, 40)


def tile_colour(t):
    """The tile at height t (0 at the top, 1 at the bottom)."""
    return (40 + 30 * t, 60 + 40 * t, 110 + 60 * t)


def light_at(x, y, z):
    return max(0.0, LIGHT[0] * x + LIGHT[1] * y + LIGHT[2] * z) * 0.8 + 0.2


def sample(size, fx, fy):
    """The colour at (fx, fy) in pixels from the top left."""
    x = (fx - size / 2) / (size * RADIUS)
    y = (size / 2 - fy) / (size * RADIUS)
    r2 = x * x + y * y
    if r2 > 1.0:
        return tile_colour(fy / size)
    z = math.sqrt(1.0 - r2)
    # The grid in longitude and latitude of a sphere tilted toward the viewer.
    yy = y * math.cos(TILT) + z * math.sin(TILT)
    zz = -y * math.sin(TILT) + z * math.cos(TILT)
    lon = math.atan2(x, zz) / (2 * math.pi) * CELLS
    lat = math.asin(max(-1.0, min(1.0, yy))) / math.pi * CELLS
    on_line = min(abs(lon - round(lon)), abs(lat - round(lat))) < LINE
    light = light_at(x, y, z)
    return tuple(c * light for c in (LINE_COLOUR if on_line else SPHERE_COLOUR))


def draw_png(size):
    # n x n samples a pixel keep the sphere's rim and the grid lines smooth;
    # small icons take more, as a grid cell there is only a pixel or two.
    n = max(2, round(64 / size))
    offsets = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0.0, 0.0, 0.0]
            for sy in offsets:
                for sx in offsets:
                    colour = sample(size, px + sx, py + sy)
                    for i in range(3):
                        total[i] += colour[i] / (n * n)
            row.extend(max(0, min(255, int(round(c)))) for c in total)
        rows.append(row)
    return png_bytes(size, size, rows)


def grid_lines():
    """The grid's lines as lists of visible (x, y) points on the unit disc, in
    the same longitude and latitude as the raster drawing's."""
    def to_view(lon, lat):
        yy = math.sin(lat)
        x = math.cos(lat) * math.sin(lon)
        zz = math.cos(lat) * math.cos(lon)
        # The inverse of the tilt in sample().
        y = yy * math.cos(TILT) - zz * math.sin(TILT)
        z = yy * math.sin(TILT) + zz * math.cos(TILT)
        return x, y, z

    curves = []
    steps = 96
    for k in range(-(CELLS // 2) + 1, CELLS // 2):
        lat = k * math.pi / CELLS
        curves.append([to_view(2 * math.pi * i / steps, lat) for i in range(steps + 1)])
    for j in range(CELLS):
        lon = j * 2 * math.pi / CELLS
        curves.append([to_view(lon, -math.pi / 2 + math.pi * i / steps) for i in range(steps + 1)])
    # Only the front half of the sphere shows: cut each curve where it turns away.
    visible = []
    for curve in curves:
        run = []
        for x, y, z in curve:
            if z >= 0:
                run.append((x, y))
                continue
            if len(run) > 1:
                visible.append(run)
            run = []
        if len(run) > 1:
            visible.append(run)
    return visible


def draw_svg():
    """The same icon as vectors on a 256-unit canvas. The sphere's lighting is
    a radial gradient of black over the flat colours, its stops taken from the
    raster drawing's light along the line from the brightest point through the
    centre, so colour x light comes out as in the PNGs."""
    size = 256
    centre = size / 2
    radius = size * RADIUS

    def rgb(colour):
        return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(c)))) for c in colour)

    # The brightest point on the disc is where the normal meets the light.
    length = math.sqrt(sum(c * c for c in LIGHT))
    hx, hy = LIGHT[0] / length, LIGHT[1] / length
    reach = (1 + math.hypot(hx, hy)) * radius
    # Stops along the ray from the brightest point through the centre to the
    # far rim; the gradient's focus sits on that point.
    stops = []
    for i in range(13):
        t = i / 12
        x = hx + (-hx / math.hypot(hx, hy) - hx) * t
        y = hy + (-hy / math.hypot(hx, hy) - hy) * t
        z = math.sqrt(max(0.0, 1.0 - x * x - y * y))
        shade = 1.0 - light_at(x, y, z)
        stops.append('<stop offset="%.4f" stop-color="#000" stop-opacity="%.4f"/>' % (t, shade))

    paths = []
    for run in grid_lines():
        points = " ".join("%.2f,%.2f" % (centre + x * radius, centre - y * radius) for x, y in run)
        paths.append('<polyline points="%s"/>' % points)
    line_width = 2 * LINE * math.pi / CELLS * radius

    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (size, size, size, size),
        "<defs>",
        '<linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">',
        '<stop offset="0" stop-color="%s"/>' % rgb(tile_colour(0)),
        '<stop offset="1" stop-color="%s"/>' % rgb(tile_colour(1)),
        "</linearGradient>",
        '<radialGradient id="light" gradientUnits="userSpaceOnUse" cx="%.2f" cy="%.2f" r="%.2f" fx="%.2f" fy="%.2f">'
        % (centre + hx * radius, centre - hy * radius, reach, centre + hx * radius, centre - hy * radius),
        *stops,
        "</radialGradient>",
        '<clipPath id="disc"><circle cx="%g" cy="%g" r="%.2f"/></clipPath>' % (centre, centre, radius),
        "</defs>",
        '<rect width="%d" height="%d" fill="url(#tile)"/>' % (size, size),
        '<circle cx="%g" cy="%g" r="%.2f" fill="%s"/>' % (centre, centre, radius, rgb(SPHERE_COLOUR)),
        '<g clip-path="url(#disc)" fill="none" stroke="%s" stroke-width="%.2f" stroke-linejoin="round">'
        % (rgb(LINE_COLOUR), line_width),
        *paths,
        "</g>",
        '<circle cx="%g" cy="%g" r="%.2f" fill="url(#light)"/>' % (centre, centre, radius),
        "</svg>",
        "",
    ])


def write_hicolor(folder, name):
    folder = pathlib.Path(folder)
    for size in HICOLOR_SIZES:
        out = folder / ("%dx%d" % (size, size)) / "apps" / (name + ".png")
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(draw_png(size))
    out = folder / "scalable" / "apps" / (name + ".svg")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(draw_svg(), encoding="utf-8")


def write_ico(path):
    """An icon directory whose images are PNGs, as Windows reads them since Vista."""
    images = [draw_png(size) for size in ICO_SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, image in zip(ICO_SIZES, images):
        # A side of 256 is written as 0; 24 bits a pixel, RGB without alpha.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 24, len(image), offset)
        offset += len(image)
    pathlib.Path(path).write_bytes(header + entries + b"".join(images))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--hicolor", metavar="DIR", help="write the icon set of the hicolor theme into DIR")
    parser.add_argument("--name", default="org.example.Vorlan", help="the icon's name in the theme")
    parser.add_argument("--ico", metavar="FILE", help="write the Windows icon (16, 32, 48, 256) into FILE")
    args = parser.parse_args()
    if args.ico:
        write_ico(args.ico)
        return
    if args.hicolor:
        write_hicolor(args.hicolor, args.name)
        return
    out = pathlib.Path(__file__).with_name("vorlan.png")
    out.write_bytes(draw_png(48))
    print(out)


if __name__ == "__main__":
    main()
