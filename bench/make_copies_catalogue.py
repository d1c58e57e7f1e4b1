#!/usr/bin/env python3
"""Builds a program folder with two catalogued databases ("Disk A" and "Disk B") of N entries each for
`tolvik-cli duplicates` and `missing`: about 8 % folders, and about 10 % of the file entries of each
database are the same files (same name and size) as in the other, kept in other folders.

Usage: make_copies_catalogue.py HOME [ENTRIES]   (default 2000000). Re-running with the same N does nothing.
"""
import os
import random
import sys

WORDS = ("invoice photo holiday backup project draft final notes summary budget scan music track video "
         "clip meeting plan design logo banner letter contract thesis chapter slide data export archive "
         "camera travel family beach city mountain winter summer").split()
EXTS = (".jpg", ".png", ".txt", ".pdf", ".docx", ".xlsx", ".mp3", ".mp4", ".cpp", ".h", ".py", ".md", ".zip", "")
STEMS = ("benchcopiesaa", "benchcopiesbb")
TITLES = ("Disk A", "Disk B")


def random_name(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(1, 2))]
    return rng.choice(("_", "-", " ")).join(words) + str(rng.randint(1, 99999)) + rng.choice(EXTS)


def write_database(db, stem, root, entries, shared, seed):
    rng = random.Random(seed)
    folder, written, next_shared = -1, 0, 0
    stack = [root]
    with open(os.path.join(db, stem + ".dbt"), "w", encoding="utf-8", newline="\n") as dbt, \
            open(os.path.join(db, stem + ".prt"), "w", encoding="utf-8", newline="\n") as prt:
        dbt.write(";Databases - NOT EDIT - v.2020\n")
        while written < entries:
            r = rng.random()
            if r < 0.4 and len(stack) < 8:
                stack.append(stack[-1] + rng.choice(WORDS) + str(rng.randint(1, 99)) + "/")
            elif r < 0.8 and len(stack) > 1:
                stack[-1] = stack[-2] + rng.choice(WORDS) + "-" + str(rng.randint(1, 999)) + "/"
            elif len(stack) > 2:
                stack.pop()
            folder += 1
            prt.write(f"{folder}[///]{stack[-1]}\n")
            lines = []
            for _ in range(rng.randint(1, 19)):
                if written >= entries:
                    break
                written += 1
                p = rng.random()
                if p < 0.08:
                    name, kind, size = random_name(rng).rsplit(".", 1)[0], "f", 4096
                elif p < 0.172 and next_shared < len(shared):  # about 10 % of the files
                    (name, size), kind = shared[next_shared], "a"
                    next_shared += 1
                else:
                    name, kind, size = random_name(rng), "a", rng.randint(0, 50000000)
                lines.append(f"{folder}[///]{name}[///]{kind}[///]{size}[///]{1400000000 + rng.randint(0, 300000000)}\n")
            dbt.write("".join(lines))


def main():
    home = sys.argv[1]
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 2000000
    db = os.path.join(home, "databases")
    stamp = os.path.join(db, "copies.entries")
    if os.path.exists(stamp) and open(stamp).read() == str(entries):
        return
    os.makedirs(db, exist_ok=True)
    rng = random.Random(11)
    shared = [(random_name(rng), rng.randint(1, 50000000)) for _ in range(int(entries * 0.092 * 1.05))]
    write_database(db, STEMS[0], "/media/disk-a/", entries, shared, 1)
    write_database(db, STEMS[1], "/media/disk-b/backup/", entries, shared, 2)

    def line(key, value):
        return " " * (15 - len(key)) + key + ":" + value + "\n"

    blocks = ""
    for stem, title in zip(STEMS, TITLES):
        blocks += "".join(line(k, v) for k, v in (
            ("Active", "True"), ("NameDatabase", title), ("Include", "/media/[///]"), ("Exclude", ""),
            ("TotalItems", str(entries)), ("SizeDatabase", "1"), ("TimeIndex", "01s "),
            ("LastUpdate", "1683676800"), ("ScheduledDB", "False"), ("Every", "1"), ("TimeEvery", "2"),
            ("StartDate", "0"), ("StartTime", "0"), ("RealName", stem), ("ID", ""))) + "\n"
    with open(os.path.join(db, "Databases.ini"), "w", encoding="utf-8", newline="\n") as f:
        f.write(";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n" + blocks)
    with open(stamp, "w") as f:
        f.write(str(entries))


if __name__ == "__main__":
    main()
