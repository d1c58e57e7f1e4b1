#!/usr/bin/env python3
"""Times `tolvik-cli stats --by kind` and `--by folder` against `cat` of the same item file to a pipe,
alternately, every output read from a pipe; prints the medians and the median of the per-round ratios.

Usage: stats_bench.py CLI HOME [ROUNDS]   (HOME made by make_catalogue.py; default 9 rounds)
"""
import os
import statistics
import subprocess
import sys
import time


def timed(argv):
    """Seconds from start to end of argv, its stdout read from a pipe (never /dev/null)."""
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    while p.stdout.read(1 << 20):
        pass
    if p.wait() != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return time.perf_counter() - start


def main():
    cli, home = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    item = os.path.join(home, "databases", "benchcatalogu.dbt")
    cat = ["cat", item]
    goals = {"kind": 1.5, "folder": 2.0}
    for by, goal in goals.items():
        cmd = [cli, "--home", home, "stats", "--by", by]
        timed(cmd)  # warm the page cache right before the series
        timed(cat)
        ours, theirs, ratios = [], [], []
        for i in range(rounds):
            if i % 2 == 0:
                ours.append(timed(cmd))
                theirs.append(timed(cat))
            else:
                theirs.append(timed(cat))
                ours.append(timed(cmd))
            ratios.append(ours[-1] / theirs[-1])
        print(f"stats --by {by}: median {statistics.median(ours) * 1000:.0f} ms, cat: median "
              f"{statistics.median(theirs) * 1000:.0f} ms; ratio median {statistics.median(ratios):.2f} "
              f"(goal at most {goal}; {rounds} rounds, alternated)")


if __name__ == "__main__":
    main()
