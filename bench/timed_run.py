"""One whole process timed as the benchmarks against f3d time it."""
import os
import subprocess
import sys
import time


def run(command, env=None):
    """Runs `command` to its end; returns its wall time in seconds and its peak
    resident size in MiB. Ends the benchmark with the command's error output
    when it fails."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}\n{error}")
    return elapsed, usage.ru_maxrss / 1024.0
