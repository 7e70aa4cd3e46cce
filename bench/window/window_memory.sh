#!/usr/bin/env bash
# The window's peak memory and first frame against f3d's, on the benchmark's
# two large models (bench_make_obj 2000000 and bench_make_obj --grid 2000000,
# seed 1234) and on the sample, in one run under one Xvfb; OTHER=DIR adds
# another build's window (main's) alongside. Installs f3d (Debian package)
# when missing; the large models are kept in WORK.
# Usage: bench/window/window_memory.sh   (ROUNDS=N, BUILD=DIR, OTHER=DIR, WORK=DIR)
set -euo pipefail
source "$(dirname "$0")/../f3d_setup.sh"
ROUNDS=${ROUNDS:-3}
WORK=${WORK:-/tmp/vorlan-bench-window}

build_programs bench_measure bench_make_obj bench_window_open
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" \
  python3 bench/window/window_memory.py "$BUILD" "$WORK" "$ROUNDS" ${OTHER:+--other "$OTHER"}
