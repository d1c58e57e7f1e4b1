#!/usr/bin/env bash
# Times the walk (`tolvik-cli walk`) against `find -printf '%p %s %T@\n'` writing to a pipe, alternating the
# two, on one generated tree and on /usr: the walk on every processor, and on one processor (taskset -c 0)
# against the one-thread walker of earlier versions (`walk --serial`). Then the walk's peak memory
# (/usr/bin/time -v) on a folder of 1,000,000 files and on a tree 10,000 folders deep. Every figure is a
# ratio of the same run: the median of the per-round ratios, with the smallest and the largest.
# Usage: bench/walk_vs_find.sh [ENTRIES] [ROUNDS]     (defaults 500000 and 5)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entries="${1:-500000}"
rounds="${2:-5}"
work="${TOLVIK_BENCH_DIR:-$root/bench/out}"
tree="$work/tree-$entries"
mkdir -p "$work/db"
dir="$root/build/release"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli -j"$(nproc)" >/dev/null
cli="$dir/bin/tolvik-cli"
python3 "$root/bench/make_tree.py" "$tree" "$entries"
ratio() { python3 "$root/bench/walk_ratio.py" "$rounds" "$@"; }
walk() { printf '["%s", "walk", "--out", "%s", "--name", "bench", "--include", "%s"%s]' "$cli" "$work/db" "$1" "$2"; }
find_cmd() { printf '["find", "%s", "-printf", "%%p %%s %%T@\\n"]' "$1"; }
one_core() { printf '["taskset", "-c", "0", %s' "${1#[}"; }

echo "processors: $(nproc)"
for target in "$tree" /usr; do
  echo "$target ($(find "$target" -mindepth 1 2>/dev/null | wc -l) entries)"
  ratio walk "$(walk "$target" "")" find "$(find_cmd "$target")"
  ratio walk@1core "$(one_core "$(walk "$target" "")")" serial@1core "$(one_core "$(walk "$target" ', "--serial"')")"
  ratio walk-2-threads@1core "$(one_core "$(walk "$target" ', "--threads", "2"')")" \
    serial@1core "$(one_core "$(walk "$target" ', "--serial"')")"
done

# Peak memory on the two trees that would grow memory without bounds.
wide="$work/wide-1000000"
deep="$work/deep-10000"
python3 - "$wide" "$deep" <<'PY'
import os, sys
wide, deep = sys.argv[1], sys.argv[2]
if not os.path.exists(wide + "/.complete"):
    os.makedirs(wide, exist_ok=True)
    d = os.open(wide, os.O_RDONLY | os.O_DIRECTORY)
    for i in range(1000000):
        os.close(os.open("file-%07d" % i, os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=d))
    os.close(d)
    open(wide + "/.complete", "w").close()
if not os.path.exists(deep + ".complete"):
    os.makedirs(deep, exist_ok=True)
    d = os.open(deep, os.O_RDONLY | os.O_DIRECTORY)
    for i in range(10000):  # relative opens: the path grows far beyond PATH_MAX
        try:
            os.mkdir("level", dir_fd=d)
        except FileExistsError:
            pass
        os.close(os.open("file", os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=d))
        n = os.open("level", os.O_RDONLY | os.O_DIRECTORY, dir_fd=d)
        os.close(d)
        d = n
    os.close(d)
    open(deep + ".complete", "w").close()
PY
for target in "$wide" "$deep"; do
  for variant in "" "--serial"; do
    peak="$(/usr/bin/time -v "$cli" walk --out "$work/db" --name bench --include "$target" $variant 2>&1 >/dev/null |
      sed -n 's/.*Maximum resident set size (kbytes): //p')"
    echo "peak memory, walk ${variant:-(all processors)} of $(basename "$target"): $((peak / 1024)) MB"
  done
done
