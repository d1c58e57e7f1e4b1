#!/usr/bin/env python3
"""Times `tolvik-cli stats --by kind` and `--by folder` against `cat` of the same item file to a pipe,
alternately, every output read from a pipe; prints the medians and the median of the per-round ratios of
the wall-clock time, and of the processor time (user + system of the command, all its threads), which a
machine shared with other work disturbs less.

Usage: stats_bench.py CLI HOME [ROUNDS]   (HOME made by make_catalogue.py; default 9 rounds)
"""
import os
import resource
import statistics
import subprocess
import sys
import time


def timed(argv):
    """Seconds from start to end of argv, its stdout read from a pipe (never /dev/null), and the processor
    seconds it used."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    while p.stdout.read(1 << 20):
        pass
    if p.wait() != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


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
        ours, theirs, ratios, cpu_ratios = [], [], [], []
        for i in range(rounds):
            if i % 2 == 0:
                ours.append(timed(cmd))
                theirs.append(timed(cat))
            else:
                theirs.append(timed(cat))
                ours.append(timed(cmd))
            ratios.append(ours[-1][0] / theirs[-1][0])
            cpu_ratios.append(ours[-1][1] / max(theirs[-1][1], 1e-3))
        print(f"stats --by {by}: median {statistics.median(o[0] for o in ours) * 1000:.0f} ms, cat: median "
              f"{statistics.median(t[0] for t in theirs) * 1000:.0f} ms; ratio median {statistics.median(ratios):.2f} "
              f"(goal at most {goal}); processor time median {statistics.median(o[1] for o in ours) * 1000:.0f} ms "
              f"against {statistics.median(t[1] for t in theirs) * 1000:.0f} ms, ratio median "
              f"{statistics.median(cpu_ratios):.2f}; {rounds} rounds, alternated")


if __name__ == "__main__":
    main()
