#!/usr/bin/env python3
"""Times two commands alternately, each writing to a pipe that this script drains, and prints the median,
smallest and largest of the per-round ratios A/B and the median times.

Usage: walk_ratio.py ROUNDS NAME_A JSON_ARGV_A NAME_B JSON_ARGV_B
One warm-up run of each comes right before the series (file pages go cold after about a minute here).
"""
import json
import os
import statistics
import subprocess
import sys
import time


def timed(argv):
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    fd = p.stdout.fileno()
    while os.read(fd, 1 << 20):
        pass
    p.wait()
    elapsed = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"{argv[0]} failed with status {p.returncode}")
    return elapsed


def main():
    rounds = int(sys.argv[1])
    name_a, a, name_b, b = sys.argv[2], json.loads(sys.argv[3]), sys.argv[4], json.loads(sys.argv[5])
    timed(a)
    timed(b)
    ta, tb, ratios = [], [], []
    for i in range(rounds):
        if i % 2 == 0:
            ta.append(timed(a))
            tb.append(timed(b))
        else:
            tb.append(timed(b))
            ta.append(timed(a))
        ratios.append(ta[-1] / tb[-1])
    print(f"  {name_a}/{name_b}: median of ratios {statistics.median(ratios):.3f} "
          f"(smallest {min(ratios):.3f}, largest {max(ratios):.3f}, {rounds} rounds); "
          f"median {name_a} {statistics.median(ta) * 1000:.0f} ms, {name_b} {statistics.median(tb) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
