#!/usr/bin/env python3
"""Time to first image: vorlan-cli render against f3d --output on the same
model at the same size under the same X display, alternating the two, with the
peak resident size of each run. Run by render_bench.sh under xvfb-run.
Usage: render_bench.py VORLAN_CLI MODEL.obj ROUNDS WORK_DIR"""
import os
import statistics
import sys

# bench/timed_run.py, shared with the other benchmark against f3d.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from timed_run import run

cli, model, rounds, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
size = (378, 355)

headless = dict(os.environ)
headless.pop("DISPLAY", None)
programs = {
    "vorlan-cli render (Qt, X)": ([cli, "render", "--size", f"{size[0]}x{size[1]}", model, "-o", f"{work}/vorlan.png"], None),
    "vorlan-cli render (EGL, no X)": ([cli, "render", "--size", f"{size[0]}x{size[1]}", model, "-o", f"{work}/vorlan_egl.png"], headless),
    "f3d --output": (["f3d", "--dry-run", f"--resolution={size[0]},{size[1]}", f"--output={work}/f3d.png", model], None),
}
results = {name: [] for name in programs}
for round_ in range(rounds):
    for name, (command, env) in programs.items():
        results[name].append(run(command, env))

print(f"model: {model} ({os.path.getsize(model) / 1e6:.0f} MB), picture {size[0]}x{size[1]}, {rounds} alternating rounds")
print(f"{'program':32} {'median s':>9} {'min s':>7} {'peak RSS MiB':>13}")
for name, runs in results.items():
    times = [t for t, _ in runs]
    print(f"{name:32} {statistics.median(times):9.2f} {min(times):7.2f} {max(m for _, m in runs):13.0f}")
f3d = statistics.median(t for t, _ in results["f3d --output"])
for name in list(programs)[:2]:
    ours = statistics.median(t for t, _ in results[name])
    print(f"ratio {name} / f3d: {ours / f3d:.2f} (target <= 0.50)")
f3d_rss = max(m for _, m in results["f3d --output"])
ours_rss = max(m for _, m in results["vorlan-cli render (Qt, X)"])
print(f"peak RSS ratio vorlan-cli / f3d: {ours_rss / f3d_rss:.2f}")
