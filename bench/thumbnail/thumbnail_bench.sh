#!/usr/bin/env bash
# Thumbnails as a file manager asks for them: vorlan-cli thumbnail -s 256
# against f3d --output --resolution 256,256, whole processes on the same files
# (the sample, and a generated textured sphere of 300,304 vertices), alternating
# runs; prints the time and peak-memory ratios. f3d needs an X display, so both
# run under the same Xvfb (the thumbnailer draws through EGL either way).
# Installs f3d (Debian package) when missing.
# Usage: bench/thumbnail/thumbnail_bench.sh   (ROUNDS=N, BUILD=DIR)
set -euo pipefail
source "$(dirname "$0")/../f3d_setup.sh"
ROUNDS=${ROUNDS:-7}

build_programs bench_gl_floor
cp examples/sample.mtl examples/sample.png "$work/"
# 547 x 547 quads on a 548 x 548 grid: 300,304 vertices, wearing the sample's texture.
python3 bench/preview/make_sphere.py 547 "$work/sphere.obj" sample.mtl

xvfb-run -a -s "-screen 0 1280x1024x24" \
  python3 bench/thumbnail/thumbnail_bench.py "$BUILD/bin/vorlan-cli" "$BUILD/bin/bench_gl_floor" "$ROUNDS" "$work" \
  examples/sample.obj "$work/sphere.obj"
