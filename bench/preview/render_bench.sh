#!/usr/bin/env bash
# Preview benchmarks on a generated sculpted-prim-like sphere of about one
# million vertices and one million quads (GRID=1000):
#  (a) time to first image, vorlan-cli render against f3d --output, alternating,
#      with the ratio; (c) the peak resident size of each;
#  (b) the viewer's frames per second while orbiting at 378 x 355 and its
#      upload time.
# Installs f3d (Debian package) when missing. Usage: bench/preview/render_bench.sh
set -euo pipefail
source "$(dirname "$0")/../f3d_setup.sh"
GRID=${GRID:-1000}
ROUNDS=${ROUNDS:-3}

build_programs bench_viewer_fps
python3 bench/preview/make_sphere.py "$GRID" "$work/sphere.obj"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  python3 bench/preview/render_bench.py "$1/bin/vorlan-cli" "$2/sphere.obj" "$3" "$2"
  echo
  "$1/bin/bench_viewer_fps" "$2/sphere.obj" 10
' _ "$BUILD" "$work" "$ROUNDS"
