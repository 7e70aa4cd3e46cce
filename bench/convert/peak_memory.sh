#!/usr/bin/env bash
# Peak memory of `vorlan-cli convert --mode 4` on the benchmark's generated
# ~240 MB model, against the file's size (target: at most 4x).
# Usage: bench/convert/peak_memory.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/bench_convert" --generate "$work/model.obj"
size=$(stat -c %s "$work/model.obj")
/usr/bin/time -v "$build/bin/vorlan-cli" convert --mode 4 "$work/model.obj" -o "$work/out.obj" 2> "$work/time.txt"
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
awk -v size="$size" -v peak="$peak_kb" -v elapsed="$elapsed" 'BEGIN {
  printf "input %.1f MB, peak resident %.1f MB, ratio %.2fx (target <= 4), wall %s\n",
         size / 1e6, peak * 1024 / 1e6, peak * 1024 / size, elapsed }'
