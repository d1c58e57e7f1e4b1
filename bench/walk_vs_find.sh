#!/usr/bin/env bash
# Times `tolvik-cli walk` against `find -printf` (the same listing and stat work) on one generated tree,
# alternating the two, and prints the ratio of medians, entries per second and peak memory.
# Usage: bench/walk_vs_find.sh [ENTRIES] [ROUNDS]     (defaults 500000 and 7)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entries="${1:-500000}"
rounds="${2:-7}"
work="${TOLVIK_BENCH_DIR:-$root/bench/out}"
tree="$work/tree-$entries"
mkdir -p "$work/db"
dir="$root/build/release"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli -j"$(nproc)" >/dev/null
python3 "$root/bench/make_tree.py" "$tree" "$entries"
count="$(find "$tree" -mindepth 1 | wc -l)"
echo "tree: $tree ($count entries)"
python3 "$root/bench/compare.py" "$rounds" \
  tolvik "$dir/bin/tolvik-cli walk --out $work/db --name bench --include $tree" \
  find "[\"find\", \"$tree\", \"-printf\", \"%h/%f\\t%s\\t%T@\\t%y\\n\"]" "$count"
