#!/usr/bin/env python3
"""Whole vorlan-cli processes against the alternatives a user would run.

Every comparison runs its two commands alternately, pair by pair (the order
swapped on every other pair, so neither side always runs on a warmer machine),
and takes the ratio within each pair; the median and the spread (lowest and
highest ratio) over the pairs are printed. Wall time is measured around each
process, peak memory is the process's maximum resident set, both taken by
bench_measure, a small launcher. The input
files come from bench_make_obj (seeded) and are kept in the work folder between
runs; the file cache is warmed before the first pair.

    bench/commands/run_commands.py [--build build] [--pairs 5] [--work DIR] [--only NAME...]

NAMEs: convert stdout files info window startup growth. See bench/README.md.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

BIG_VERTICES = 2000000  # about 243 MB
MID_VERTICES = 300000   # about 35 MB
MANY_FILES = 16
MEASURE = None  # bench_measure, set from --build


def run(measure, argv, stdout=None, shell=False):
    """Runs one process to its end; returns (seconds, peak resident bytes)."""
    result = os.path.join(os.path.dirname(measure), ".bench_measure_result")
    if shell:
        argv = ["sh", "-c", argv]
    process = subprocess.run([measure, result, stdout or "-", *argv], stderr=subprocess.PIPE)
    if process.returncode != 0:
        sys.exit(f"failed ({process.returncode}): {argv}\n{process.stderr.decode(errors='replace')}")
    with open(result) as f:
        seconds, peak = f.read().split()
    return float(seconds), int(peak)


class Command:
    def __init__(self, label, argv, stdout=None, shell=False, before=None):
        self.label, self.argv, self.stdout, self.shell, self.before = label, argv, stdout, shell, before

    def __call__(self):
        if self.before:
            self.before()
        return run(MEASURE, self.argv, self.stdout, self.shell)

    def text(self):
        words = self.argv if isinstance(self.argv, str) else " ".join(self.argv)
        return words + (f" > {self.stdout}" if self.stdout else "")


def alternate(first, second, pairs):
    """[(first seconds, first peak, second seconds, second peak)] for each pair."""
    first(), second()  # warms the file cache and the programs
    results = []
    for i in range(pairs):
        if i % 2 == 0:
            a = first()
            b = second()
        else:
            b = second()
            a = first()
        results.append((a[0], a[1], b[0], b[1]))
    return results


def spread(values):
    return f"median {statistics.median(values):.3f}  spread {min(values):.3f}..{max(values):.3f}"


def report(title, first, second, results, memory=False, target=None):
    print(f"\n== {title}")
    print(f"   A: {first.text()}")
    print(f"   B: {second.text()}")
    times_a = [r[0] for r in results]
    times_b = [r[2] for r in results]
    print(f"   A time s   {spread(times_a)}")
    print(f"   B time s   {spread(times_b)}")
    print(f"   A/B time   {spread([r[0] / r[2] for r in results])}" + (f"   (target {target})" if target else ""))
    if memory:
        print(f"   A peak MB  {spread([r[1] / 1e6 for r in results])}")
        print(f"   B peak MB  {spread([r[3] / 1e6 for r in results])}")
        print(f"   A/B peak   {spread([r[1] / r[3] for r in results])}")


def make_input(args, vertices, name):
    path = os.path.join(args.work, name)
    if not os.path.exists(path):
        subprocess.run([os.path.join(args.bin, "bench_make_obj"), str(vertices), path], check=True)
    return path


def remove(path):
    def go():
        if os.path.isdir(path):
            shutil.rmtree(path)
        os.makedirs(path, exist_ok=True)
    return go


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--cli", help="the vorlan-cli to measure (default BUILD/bin/vorlan-cli)")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--work", default="/tmp/vorlan-bench-commands")
    parser.add_argument("--only", nargs="*", default=["convert", "stdout", "files", "info", "window", "startup", "growth"])
    args = parser.parse_args()
    args.bin = os.path.join(os.path.abspath(args.build), "bin")
    global MEASURE
    MEASURE = os.path.join(args.bin, "bench_measure")
    cli = os.path.abspath(args.cli) if args.cli else os.path.join(args.bin, "vorlan-cli")
    os.makedirs(args.work, exist_ok=True)
    work = args.work
    big = make_input(args, BIG_VERTICES, "big.obj")
    big_mb = os.path.getsize(big) / 1e6
    print(f"vorlan-cli: {cli}\ninput: {big} ({big_mb:.1f} MB), {args.pairs} pairs, {os.cpu_count()} cores")
    out = os.path.join(work, "out.obj")

    convert = Command("convert", [cli, "convert", "--mode", "4", big, "-o", out])
    if "convert" in args.only:
        anchor = Command("anchor", [os.path.join(args.bin, "bench_anchor_convert"), big, os.path.join(work, "anchor.obj")])
        copy = Command("cp", ["cp", big, os.path.join(work, "copy.obj")])
        report("1. conversion: convert --mode 4 BIG -o FILE against the tuned converter", convert, anchor,
               alternate(convert, anchor, args.pairs), memory=True, target="<= 1.0, moonshot 0.6")
        report("1. conversion against cp of the same file", convert, copy, alternate(convert, copy, args.pairs))

    if "stdout" in args.only:
        piped = Command("stdout", [cli, "convert", "--mode", "4", big, "-o", "-"], stdout=os.path.join(work, "piped.obj"))
        report("2. standard output: convert -o - > FILE against -o FILE", piped, convert,
               alternate(piped, convert, args.pairs), memory=True, target="time <= 1.1, peak <= 1.2")

    if "files" in args.only:
        mids = [make_input(args, MID_VERTICES, f"mid{i:02d}.obj") for i in range(MANY_FILES)]
        folder = os.path.join(work, "many") + "/"
        together = Command("together", [cli, "convert", "--mode", "4", *mids, "-o", folder], before=remove(folder))
        # One file at a time in the same single call; a vorlan-cli without
        # --jobs converts one file at a time anyway.
        jobs = ["--jobs", "1"] if "--jobs" in subprocess.run([cli, "--help"], capture_output=True, text=True).stdout else []
        one_by_one = Command("one by one", [cli, "convert", "--mode", "4", *jobs, *mids, "-o", folder], before=remove(folder))
        xargs = Command("xargs -P2", f"printf '%s\\n' {' '.join(mids)} | xargs -P2 -I@ {cli} convert --mode 4 @ -o {folder}",
                        shell=True, before=remove(folder))
        report(f"3. several files: one convert of {MANY_FILES} x 35 MB -o DIR/ against one file at a time",
               together, one_by_one, alternate(together, one_by_one, args.pairs), memory=True, target="<= 0.6")
        report("3. several files against xargs -P2 of single-file calls", together, xargs,
               alternate(together, xargs, args.pairs))

    if "info" in args.only:
        info = Command("info", [cli, "info", big])
        tiny = Command("tinyobjloader", [os.path.join(args.bin, "bench_tinyobj_load"), big])
        results = alternate(info, tiny, args.pairs)
        report("4. open: info BIG against the tinyobjloader harness", info, tiny, results, memory=True,
               target="time <= 0.5")
        print(f"   A peak / file size  {spread([r[1] / (big_mb * 1e6) for r in results])}   (target <= 1.7)")

    if "window" in args.only and os.path.exists(os.path.join(args.bin, "bench_window_open")) and shutil.which("xvfb-run"):
        print("\n== 4. open in the window: bench_window_open BIG under Xvfb (the program's start-up, ended at the first frame)")
        env = f"QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1280x1024x24'"
        printed = os.path.join(work, "window.txt")
        window = Command("window", f"{env} {os.path.join(args.bin, 'bench_window_open')} {big} > {printed}", shell=True)
        window()  # warm
        firsts, peaks = [], []
        for _ in range(args.pairs):
            _, peak = window()
            with open(printed) as f:
                firsts.append(float(f.read().split(":")[1].split()[0]))
            peaks.append(peak)
        print(f"   first frame s       {spread(firsts)}")
        print(f"   peak MB             {spread([p / 1e6 for p in peaks])}")
        print(f"   peak / file size    {spread([p / (big_mb * 1e6) for p in peaks])}   (target <= 2.5)")

    if "startup" in args.only:
        true = Command("true", ["/bin/true"])
        for words in (["modes"], ["--version"], ["--help"]):
            command = Command(words[0], [cli, *words])
            report(f"5. start-up: vorlan-cli {' '.join(words)} against /bin/true", command, true,
                   alternate(command, true, max(args.pairs, 10)), memory=True,
                   target="<= 5" if words == ["modes"] else None)
        libraries = subprocess.run(["ldd", cli], capture_output=True, text=True).stdout
        loaded = [name for name in ("Qt6Gui", "Qt6Widgets", "libGL", "libEGL", "libOpenGL", "GraphicsMagick", "libX11")
                  if name in libraries]
        print(f"   GUI, OpenGL and picture libraries among vorlan-cli's own: {', '.join(loaded) or 'none'}")

    if "growth" in args.only:
        print("\n== 6. growth: time and peak memory against the file's size (median of the runs)")
        print("   fraction    MB   convert s  s/MB     peak MB  peak/MB   info s  s/MB     peak MB  peak/MB")
        for fraction in (8, 4, 2, 1):
            path = big if fraction == 1 else make_input(args, BIG_VERTICES // fraction, f"big_{fraction}.obj")
            mb = os.path.getsize(path) / 1e6
            conv = Command("convert", [cli, "convert", "--mode", "4", path, "-o", out])
            inf = Command("info", [cli, "info", path])
            results = alternate(conv, inf, args.pairs)
            ct = statistics.median(r[0] for r in results)
            cm = statistics.median(r[1] for r in results) / 1e6
            it = statistics.median(r[2] for r in results)
            im = statistics.median(r[3] for r in results) / 1e6
            print(f"   1/{fraction:<7} {mb:6.1f}  {ct:8.3f}  {ct / mb * 1000:5.2f}ms  {cm:8.1f}  {cm / mb:6.2f}"
                  f"   {it:7.3f}  {it / mb * 1000:5.2f}ms  {im:8.1f}  {im / mb:6.2f}")


if __name__ == "__main__":
    main()
