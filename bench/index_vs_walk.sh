#!/usr/bin/env bash
# Times `tolvik-cli index` of one database against `tolvik-cli walk` of the same folder (the bare walk
# that writes the same two files), alternating the two on one generated tree. The index run adds only
# the program start-up, the catalogue load and save and the semaphore file, so the ratio should stay
# close to 1. Usage: bench/index_vs_walk.sh [ENTRIES] [ROUNDS]     (defaults 500000 and 7)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entries="${1:-500000}"
rounds="${2:-7}"
work="${TOLVIK_BENCH_DIR:-$root/bench/out}"
tree="$work/tree-$entries"
home="$work/index-home"
dir="$root/build/release"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli -j"$(nproc)" >/dev/null
cli="$dir/bin/tolvik-cli"
python3 "$root/bench/make_tree.py" "$tree" "$entries"
count="$(find "$tree" -mindepth 1 | wc -l)"
echo "tree: $tree ($count entries)"

# A program folder holding one database over the tree, plus a few more so the catalogue save is real.
rm -rf "$home" "$work/walk-db"
mkdir -p "$home/databases" "$work/walk-db"
"$cli" --home "$home" new --title Bench --include "$tree" >/dev/null
for i in $(seq 1 20); do "$cli" --home "$home" new --title "Other $i" --include "$tree/none-$i" --no-tick >/dev/null; done

python3 "$root/bench/compare.py" "$rounds" \
  index "[\"$cli\", \"--home\", \"$home\", \"index\", \"Bench\"]" \
  walk "[\"$cli\", \"walk\", \"--out\", \"$work/walk-db\", \"--name\", \"bench\", \"--include\", \"$tree\"]" "$count"
