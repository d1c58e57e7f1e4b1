#!/usr/bin/env python3
"""Builds a program folder with one catalogued database of N entries for `tolvik-cli search`, where
about 10 % of the names hold "report" and about 15 % end in ".jpg" (a photo disk, an office share).

Usage: make_catalogue.py HOME [ENTRIES]   (default 2000000). Re-running with the same N does nothing.
"""
import os
import random
import sys

WORDS = ("invoice photo holiday backup project draft final notes summary budget scan music track video "
         "clip meeting plan design logo banner letter contract thesis chapter slide data export archive "
         "camera travel family beach city mountain winter summer").split()
EXTS = (".png", ".txt", ".pdf", ".docx", ".xlsx", ".mp3", ".mp4", ".cpp", ".h", ".py", ".md", ".zip", "")
STEM = "benchcatalogu"


def main():
    home = sys.argv[1]
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 2000000
    db = os.path.join(home, "databases")
    stamp = os.path.join(db, STEM + ".entries")
    if os.path.exists(stamp) and open(stamp).read() == str(entries):
        return
    os.makedirs(db, exist_ok=True)
    rng = random.Random(7)
    folder, written = -1, 0
    stack = ["/srv/share/"]
    with open(os.path.join(db, STEM + ".dbt"), "w", encoding="utf-8", newline="\n") as dbt, \
            open(os.path.join(db, STEM + ".prt"), "w", encoding="utf-8", newline="\n") as prt:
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
                words = [rng.choice(WORDS) for _ in range(rng.randint(1, 2))]
                if rng.random() < 0.10:
                    words.insert(rng.randint(0, len(words)), "report")
                name = rng.choice(("_", "-", " ")).join(words) + str(rng.randint(1, 9999))
                kind, size = "a", rng.randint(0, 50000000)
                p = rng.random()
                if p < 0.08:
                    kind, size = "f", 4096
                elif p < 0.23:
                    name += ".jpg"
                else:
                    name += rng.choice(EXTS)
                lines.append(f"{folder}[///]{name}[///]{kind}[///]{size}[///]{1400000000 + rng.randint(0, 300000000)}\n")
            dbt.write("".join(lines))

    def line(key, value):
        return " " * (15 - len(key)) + key + ":" + value + "\n"

    block = "".join(line(k, v) for k, v in (
        ("Active", "True"), ("NameDatabase", "Share"), ("Include", "/srv/share/[///]"), ("Exclude", ""),
        ("TotalItems", str(entries)), ("SizeDatabase", "1"), ("TimeIndex", "01s "), ("LastUpdate", "1683676800"),
        ("ScheduledDB", "False"), ("Every", "1"), ("TimeEvery", "2"), ("StartDate", "0"), ("StartTime", "0"),
        ("RealName", STEM), ("ID", "")))
    with open(os.path.join(db, "Databases.ini"), "w", encoding="utf-8", newline="\n") as f:
        f.write(";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n" + block + "\n")
    with open(stamp, "w") as f:
        f.write(str(entries))


if __name__ == "__main__":
    main()
