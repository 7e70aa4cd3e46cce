#!/usr/bin/env python3
"""Writes a sculpted-prim-like sphere: (N+1) x (N+1) vertices with texture
coordinates and normals, N x N quads wound counter-clockwise seen from outside.
Usage: make_sphere.py N OUT.obj [MTL_NAME]"""
import math
import sys

n = int(sys.argv[1])
out = sys.argv[2]
mtl = sys.argv[3] if len(sys.argv) > 3 else None
side = n + 1
with open(out, "w", newline="\n") as f:
    if mtl:
        f.write(f"mtllib {mtl}\n")
    vs, vts, vns = [], [], []
    for i in range(side):
        theta = math.pi * i / n  # from the bottom pole to the top
        z = -math.cos(theta)
        r = math.sin(theta)
        for j in range(side):
            phi = 2 * math.pi * j / n
            x, y = r * math.cos(phi), r * math.sin(phi)
            vs.append(f"v {0.5 * x:.6f} {0.5 * y:.6f} {0.5 * z:.6f}\n")
            vts.append(f"vt {j / n:.6f} {i / n:.6f}\n")
            vns.append(f"vn {x:.6f} {y:.6f} {z:.6f}\n")
    f.write("".join(vs))
    f.write("".join(vts))
    f.write("".join(vns))
    del vs, vts, vns
    faces = []
    for i in range(n):
        for j in range(n):
            a = i * side + j + 1
            b, c, d = a + 1, a + 1 + side, a + side
            faces.append(f"f {a}/{a}/{a} {b}/{b}/{b} {c}/{c}/{c} {d}/{d}/{d}\n")
        if len(faces) > 100000:
            f.write("".join(faces))
            faces = []
    f.write("".join(faces))
