#!/usr/bin/env python3
"""vorlan-cli thumbnail -s 256 against f3d --output --resolution 256,256 on
the same models, whole processes, alternating, with each run's wall time and
peak resident size (the largest process of the run, children included).
Run by thumbnail_bench.sh under xvfb-run.
A third program, bench_gl_floor, only draws one triangle through the same
OpenGL: its ratio to f3d is the floor that any thumbnailer drawing through
this driver meets.
Usage: thumbnail_bench.py VORLAN_CLI GL_FLOOR ROUNDS WORK_DIR MODEL.obj..."""
import os
import statistics
import sys

# bench/timed_run.py, shared with the other benchmark against f3d.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from timed_run import run

cli, floor, rounds, work, models = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5:]

for model in models:
    programs = {
        "vorlan-cli thumbnail": [cli, "thumbnail", "-s", "256", model, f"{work}/vorlan.png"],
        "f3d --output": ["f3d", "--dry-run", "--resolution=256,256", f"--output={work}/f3d.png", model],
        "one GL triangle": [floor],
    }
    results = {name: [] for name in programs}
    for _ in range(rounds):
        for name, command in programs.items():
            results[name].append(run(command))
    print(f"model: {os.path.basename(model)} ({os.path.getsize(model) / 1e6:.1f} MB), 256 x 256, {rounds} alternating rounds")
    print(f"  {'program':22} {'median s':>9} {'min s':>7} {'peak RSS MiB':>13}")
    for name, runs in results.items():
        times = [t for t, _ in runs]
        print(f"  {name:22} {statistics.median(times):9.3f} {min(times):7.3f} {max(m for _, m in runs):13.1f}")
    ours, theirs = results["vorlan-cli thumbnail"], results["f3d --output"]
    time_ratio = statistics.median(t for t, _ in ours) / statistics.median(t for t, _ in theirs)
    memory_ratio = max(m for _, m in ours) / max(m for _, m in theirs)
    print(f"  time ratio vorlan-cli / f3d: {time_ratio:.2f} (target <= 0.50)")
    print(f"  peak memory ratio vorlan-cli / f3d: {memory_ratio:.2f} (target <= 1.00)")
    floor_ratio = statistics.median(t for t, _ in results["one GL triangle"]) / statistics.median(t for t, _ in theirs)
    print(f"  floor: one GL triangle / f3d: {floor_ratio:.2f}; vorlan-cli / one GL triangle: {time_ratio / floor_ratio:.2f}")
    print()
