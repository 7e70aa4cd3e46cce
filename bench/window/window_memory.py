#!/usr/bin/env python3
"""The window's open against f3d's on the same files, in one run: the peak
resident memory and the time to the first frame of bench_window_open (the
program's own start-up, ended at the first frame that shows the model) and of
f3d drawing one frame of the same size (--output), on the benchmark's two
large models (random triangles; quads in grid patches, each vertex shared by
its neighbours) and on the sample, then a summary of the large models' peaks. With --other BUILD, the same window program of
another build (main's, say) runs alternately with this one, for a before and
after. Run by window_memory.sh, which starts the X server and f3d's setup.
Usage: window_memory.py BUILD WORK ROUNDS [--other BUILD]"""
import argparse
import os
import statistics
import subprocess
import sys

BIG_VERTICES = 2000000  # about 240 MB: 2M v, vt and vn lines, 1M triangles
# The same vertices as quads in 5 x 5 grid patches ("f i/i/i ..."): about 243 MB, 1.28M quads.
GRID_VERTICES = 2000000
SEED = "1234"
# The preview's size in the window at 96 dots per inch (the main window's client less its top row).
PREVIEW = "378,355"


def measure(tool, work, argv, stdout="-"):
    """Runs one process to its end under bench_measure; returns (seconds, peak MiB)."""
    result = os.path.join(work, ".measure")
    process = subprocess.run([tool, result, stdout, *argv], stderr=subprocess.PIPE)
    if process.returncode != 0:
        sys.exit(f"failed ({process.returncode}): {' '.join(argv)}\n{process.stderr.decode(errors='replace')}")
    with open(result) as f:
        seconds, peak = f.read().split()
    return float(seconds), int(peak) / 2**20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("rounds", type=int)
    parser.add_argument("--other", help="another build whose bench_window_open runs alongside")
    args = parser.parse_args()
    tool = os.path.join(args.build, "bin", "bench_measure")
    os.makedirs(args.work, exist_ok=True)
    big = os.path.join(args.work, "big.obj")
    if not os.path.exists(big):
        subprocess.run([os.path.join(args.build, "bin", "bench_make_obj"), str(BIG_VERTICES), big, SEED], check=True)
    grid = os.path.join(args.work, "grid.obj")
    if not os.path.exists(grid):
        subprocess.run([os.path.join(args.build, "bin", "bench_make_obj"), "--grid", str(GRID_VERTICES), grid, SEED],
                       check=True)
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "sample.obj")
    printed = os.path.join(args.work, "first_frame.txt")

    windows = {"window": os.path.join(os.path.abspath(args.build), "bin", "bench_window_open")}
    if args.other:
        windows["window (other build)"] = os.path.join(os.path.abspath(args.other), "bin", "bench_window_open")

    summary = []
    for model in (big, grid, sample):
        size_mib = os.path.getsize(model) / 2**20
        runs = {name: [] for name in [*windows, "f3d"]}
        for r in range(args.rounds):
            # Every other round runs the programs in the opposite order, so
            # that none always starts right after another (f3d, say, which
            # has just handed back half a gigabyte).
            order = [*windows, "f3d"]
            for name in order if r % 2 == 0 else reversed(order):
                if name == "f3d":
                    seconds, peak = measure(tool, args.work, ["f3d", "--dry-run", f"--resolution={PREVIEW}",
                                                              f"--output={os.path.join(args.work, 'f3d.png')}", model])
                    runs["f3d"].append((seconds, seconds, peak))
                    continue
                seconds, peak = measure(tool, args.work, [windows[name], model], printed)
                with open(printed) as f:
                    first = float(f.read().split(":")[1].split()[0])
                runs[name].append((first, seconds, peak))
        print(f"model: {os.path.basename(model)} ({size_mib:.1f} MiB), {args.rounds} alternating rounds")
        print(f"  {'program':22} {'first frame s':>13} {'process s':>10} {'peak MiB':>9} {'peak / file':>11}")
        for name, values in runs.items():
            first = statistics.median(v[0] for v in values)
            whole = statistics.median(v[1] for v in values)
            peak = max(v[2] for v in values)
            print(f"  {name:22} {first:13.3f} {whole:10.3f} {peak:9.1f} {peak / size_mib:11.2f}")
        theirs = max(v[2] for v in runs["f3d"])
        for name in windows:
            ours = max(v[2] for v in runs[name])
            time_ratio = statistics.median(v[0] for v in runs[name]) / statistics.median(v[0] for v in runs["f3d"])
            print(f"  {name} / f3d: peak {ours / theirs:.2f} (target <= 1.00), first frame {time_ratio:.2f}")
            if model != sample:
                summary.append((os.path.basename(model), name, ours, theirs,
                                statistics.median(v[0] for v in runs[name])))
        if args.other:
            ours = runs["window"]
            other = runs["window (other build)"]
            print(f"  window / other build: peak {max(v[2] for v in ours) / max(v[2] for v in other):.2f}, "
                  f"first frame {statistics.median(v[0] for v in ours) / statistics.median(v[0] for v in other):.2f}"
                  " (target <= 1.00)")
        print()
    print("large models, peak beside f3d's (target: ratio <= 1.00)")
    print(f"  {'model':10} {'program':22} {'peak MiB':>9} {'f3d MiB':>8} {'ratio':>6} {'first frame s':>13}")
    for model, name, ours, theirs, first in summary:
        print(f"  {model:10} {name:22} {ours:9.1f} {theirs:8.1f} {ours / theirs:6.2f} {first:13.3f}")


if __name__ == "__main__":
    main()
