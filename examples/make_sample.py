#!/usr/bin/env python3
"""Makes the sample model: a sculpted-prim-like torus of 32 x 32 quads (a 33 x 33
vertex grid whose seams repeat their vertices, as a sculpt map does) with
texture coordinates and normals, its material library, and the picture that
the library's map_Kd names: an RGBA PNG with opaque, half-transparent and fully
transparent bands, so the preview shows the picture, the lit material and their mix."""
import colorsys
import math
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "app" / "resources"))
from png_file import png_bytes  # noqa: E402  (the icon's PNG writer)

GRID = 32
MAJOR, MINOR = 0.62, 0.28
TILT = math.radians(35)  # about the model's y axis, so the ring is seen at a slant


def tilt(x, y, z):
    c, s = math.cos(TILT), math.sin(TILT)
    return (c * x + s * z, y, -s * x + c * z)


def torus(u, v):
    """Point and outward normal; the ring's axis is the model's x axis (toward the viewer)."""
    theta, phi = 2 * math.pi * u, 2 * math.pi * v
    nx, ny, nz = math.sin(phi), math.cos(phi) * math.cos(theta), math.cos(phi) * math.sin(theta)
    ring = MAJOR + MINOR * math.cos(phi)
    point = (MINOR * math.sin(phi), ring * math.cos(theta), ring * math.sin(theta))
    return tilt(*point), tilt(nx, ny, nz)


def sub(a, b):
    return tuple(p - q for p, q in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(p * q for p, q in zip(a, b))


def write_obj():
    points, normals, coords = [], [], []
    for j in range(GRID + 1):
        for i in range(GRID + 1):
            point, normal = torus(i / GRID, j / GRID)
            points.append(point)
            normals.append(normal)
            coords.append((i / GRID, j / GRID))

    def index(i, j):
        return j * (GRID + 1) + i + 1

    faces = []
    for j in range(GRID):
        for i in range(GRID):
            corners = [index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)]
            p = [points[k - 1] for k in corners]
            # Front faces wind counter-clockwise seen from outside.
            if dot(cross(sub(p[1], p[0]), sub(p[2], p[0])), normals[corners[0] - 1]) < 0:
                corners.reverse()
            faces.append(corners)

    lines = ["# VORLAN sample: a sculpted-prim-like torus, 32 x 32 quads", "mtllib sample.mtl", "o sculpt"]
    lines += ["v %.6f %.6f %.6f" % p for p in points]
    lines += ["vt %.6f %.6f" % t for t in coords]
    lines += ["vn %.6f %.6f %.6f" % n for n in normals]
    lines += ["usemtl sculpt", "s 1"]
    lines += ["f " + " ".join("%d/%d/%d" % (k, k, k) for k in face) for face in faces]
    (HERE / "sample.obj").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


def write_mtl():
    lines = [
        "# VORLAN sample material",
        "newmtl sculpt",
        "Ka 0.200000 0.200000 0.200000",
        "Kd 1.000000 1.000000 1.000000",
        "Ks 0.000000 0.000000 0.000000",
        "map_Kd sample.png",
    ]
    (HERE / "sample.mtl").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


def write_picture(size=256):
    rows = []
    for y in range(size):
        v = 1.0 - (y + 0.5) / size  # texture v grows upward, PNG rows go down
        alpha = 0 if 0.40 <= v < 0.50 else 128 if 0.50 <= v < 0.60 else 255
        row = []
        for x in range(size):
            u = (x + 0.5) / size
            checker = ((x * 8 // size) + (y * 8 // size)) % 2
            r, g, b = colorsys.hsv_to_rgb(u, 0.75, 0.95 if checker else 0.65)
            row += [int(r * 255), int(g * 255), int(b * 255), alpha]
        rows.append(row)
    (HERE / "sample.png").write_bytes(png_bytes(size, size, rows, alpha=True))


if __name__ == "__main__":
    write_obj()
    write_mtl()
    write_picture()
    print("wrote", ", ".join(str(HERE / n) for n in ("sample.obj", "sample.mtl", "sample.png")))
