#!/usr/bin/env python3
"""Times two commands alternately and prints medians, the median of per-round ratios, and peak memory.

Usage: compare.py ROUNDS NAME_A CMD_A NAME_B CMD_B [ENTRIES]   (each CMD is one shell-free string split on
blanks, or a JSON list; with ENTRIES, the entries per second of both are printed too). With the environment
variable TOLVIK_BENCH_BEFORE set, that shell command runs (untimed) before every timed run, e.g. to warm files
a command advises out of the page cache. Output of each command goes to a temporary file, never /dev/null, so that tools which
stop early when writing to /dev/null do the full work.
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def parse(cmd):
    return json.loads(cmd) if cmd.startswith("[") else cmd.split()


def spawn(argv, out):
    """Runs argv with stdout to `out`; returns (seconds, peak resident KB) of that process alone."""
    import shutil
    exe = shutil.which(argv[0]) or argv[0]
    with open(out, "wb") as f, open(os.devnull, "wb") as null:
        actions = [(os.POSIX_SPAWN_DUP2, f.fileno(), 1), (os.POSIX_SPAWN_DUP2, null.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(exe, argv, os.environ, file_actions=actions)
        _, _, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    return elapsed, usage.ru_maxrss


def run(argv, out):
    before = os.environ.get("TOLVIK_BENCH_BEFORE")
    if before:
        subprocess.run(before, shell=True, check=False)
    return spawn(argv, out)[0]


def peak_rss_kb(argv, out):
    """Peak resident memory of one run, measured by GNU time (0 when it is not installed)."""
    import shutil
    gnu_time = shutil.which("time") or ("/usr/bin/time" if os.path.exists("/usr/bin/time") else None)
    if not gnu_time:
        return 0
    report = out + ".rss"
    spawn([gnu_time, "-f", "%M", "-o", report] + argv, out)
    with open(report) as f:
        return int(f.read().split()[-1])


def main():
    rounds = int(sys.argv[1])
    name_a, cmd_a, name_b, cmd_b = sys.argv[2], parse(sys.argv[3]), sys.argv[4], parse(sys.argv[5])
    tmp = tempfile.mkdtemp(prefix="tolvik-bench-")
    out = os.path.join(tmp, "out")
    # Warm-up right before the timed series: file pages go cold after about a minute here.
    run(cmd_a, out)
    run(cmd_b, out)
    ta, tb, ratios = [], [], []
    for i in range(rounds):
        pair = [(cmd_a, ta), (cmd_b, tb)] if i % 2 == 0 else [(cmd_b, tb), (cmd_a, ta)]
        for cmd, bucket in pair:
            bucket.append(run(cmd, out))
        ratios.append(ta[-1] / tb[-1])
    ma, mb = statistics.median(ta), statistics.median(tb)
    print(f"{name_a}: median {ma*1000:.1f} ms   {name_b}: median {mb*1000:.1f} ms")
    print(f"ratio {name_a}/{name_b}: median of ratios {statistics.median(ratios):.3f} "
          f"(ratio of medians {ma/mb:.3f}, {rounds} rounds)")
    print(f"peak memory: {name_a} {peak_rss_kb(cmd_a, out)/1024:.1f} MB, {name_b} {peak_rss_kb(cmd_b, out)/1024:.1f} MB")
    if len(sys.argv) > 6:
        n = int(sys.argv[6])
        print(f"entries per second: {name_a} {n/ma:,.0f}, {name_b} {n/mb:,.0f}")


if __name__ == "__main__":
    main()
