#!/usr/bin/env python3
"""Times `tolvik-cli duplicates` and `tolvik-cli missing` against `LC_ALL=C sort --parallel=2` of the same
two item files, alternately, every output read from a pipe; prints the median of the per-round ratios and
the peak memory of each command (GNU time -v), also as bytes per file entry beyond the name bytes.

Usage: copies_bench.py CLI HOME [ROUNDS]   (HOME made by make_copies_catalogue.py; default 7 rounds)
"""
import os
import statistics
import subprocess
import sys
import time

STEMS = ("benchcopiesaa", "benchcopiesbb")


def timed(argv, env=None):
    """Seconds from start to end of argv, its stdout read from a pipe (never /dev/null)."""
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    while p.stdout.read(1 << 20):
        pass
    if p.wait() != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return time.perf_counter() - start


def peak_kb(argv, env=None):
    """Peak resident memory of one run, from /usr/bin/time -v (0 when it is not installed)."""
    if not os.path.exists("/usr/bin/time"):
        return 0
    p = subprocess.run(["/usr/bin/time", "-v"] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    for line in p.stderr.decode(errors="replace").splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    return 0


def file_entries(paths, min_size):
    """File entries (kind a) of at least min_size bytes in the item files, and the bytes of their names."""
    n = names = 0
    for path in paths:
        with open(path, "rb") as f:
            f.readline()
            for line in f:
                fields = line.split(b"[///]")
                if len(fields) == 5 and fields[2] == b"a" and int(fields[3]) >= min_size:
                    n += 1
                    names += len(fields[1])
    return n, names


def main():
    cli, home = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    items = [os.path.join(home, "databases", s + ".dbt") for s in STEMS]
    env = dict(os.environ, LC_ALL="C")
    sort = ["sort", "--parallel=2"] + items
    commands = {
        "duplicates": [cli, "--home", home, "duplicates"],
        "missing": [cli, "--home", home, "missing", "--db", "Disk A", "--in", "Disk B"],
    }
    for name, cmd in commands.items():
        timed(cmd)  # warm the page cache right before the series
        timed(sort, env)
        ours, theirs, ratios = [], [], []
        for i in range(rounds):
            if i % 2 == 0:
                ours.append(timed(cmd))
                theirs.append(timed(sort, env))
            else:
                theirs.append(timed(sort, env))
                ours.append(timed(cmd))
            ratios.append(ours[-1] / theirs[-1])
        print(f"{name}: median {statistics.median(ours) * 1000:.0f} ms, sort: median "
              f"{statistics.median(theirs) * 1000:.0f} ms; {name}/sort median of ratios "
              f"{statistics.median(ratios):.3f} ({rounds} rounds, alternated)")
    entries, names = file_entries(items, 1)
    all_entries, all_names = file_entries(items[:1], -2**63)
    others, other_names = file_entries(items[1:], -2**63)
    for name, cmd, n, nb in (("duplicates", commands["duplicates"], entries, names),
                             ("missing", commands["missing"], all_entries + others, all_names + other_names)):
        kb = peak_kb(cmd)
        print(f"{name}: peak {kb / 1024:.1f} MB for {n:,} file entries with {nb / 2**20:.1f} MB of names: "
              f"{(kb * 1024 - nb) / n:.1f} bytes per entry beyond the names")
    print(f"sort: peak {peak_kb(sort, env) / 1024:.1f} MB")


if __name__ == "__main__":
    main()
