#!/usr/bin/env bash
# Times an index run that takes fingerprints of every file (its side file removed before each round, so
# every file is read) against `find -type f -print0 | xargs -0 xxhsum -H2` over the same warm tree, and an
# unchanged re-index of a database with fingerprints against the same re-index without them.
# Usage: bench/fingerprint_vs_xxhsum.sh [LARGE_FILES] [SMALL_FILES] [ROUNDS]   (defaults 2000 100000 5:
# 2,000 files of 1 MB and 100,000 of 4 KB). Needs xxhsum (Debian package xxhash).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
large="${1:-2000}"
small="${2:-100000}"
rounds="${3:-5}"
work="${TOLVIK_BENCH_DIR:-$root/bench/out}"
tree="$work/fp-tree-$large-$small"
home="$work/fp-home"
dir="$root/build/release"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli -j"$(nproc)" >/dev/null
cli="$dir/bin/tolvik-cli"
command -v xxhsum >/dev/null || { echo "xxhsum is missing (apt-get install xxhash)" >&2; exit 2; }

if [ ! -d "$tree" ]; then
  mkdir -p "$tree/large" "$tree/small"
  for i in $(seq 1 "$large"); do head -c 1048576 /dev/urandom >"$tree/large/$i"; done
  for i in $(seq 1 "$small"); do
    d="$tree/small/$((i / 1000))"
    [ -d "$d" ] || mkdir -p "$d"
    head -c 4096 /dev/urandom >"$d/$i"
  done
fi
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # warm
echo "tree: $tree ($large x 1 MB, $small x 4 KB)"

rm -rf "$home"
"$cli" --home "$home" new --title Kept --include "$tree" --fingerprints yes >/dev/null
"$cli" --home "$home" new --title Plain --include "$tree" >/dev/null
"$cli" --home "$home" index Kept Plain >/dev/null
side="$(ls "$home"/databases/*.dbf)"

echo "== fingerprinting during an index run vs find | xargs xxhsum -H2 (goal: at most 0.6 x)"
# The index run advises the page cache away behind its reading: the tree is warmed before every timed run.
TOLVIK_BENCH_BEFORE="find '$tree' -type f -print0 | xargs -0 cat >/dev/null" \
python3 "$root/bench/compare.py" "$rounds" \
  index "[\"sh\", \"-c\", \"rm -f '$side'; exec '$cli' --home '$home' index Kept\"]" \
  xxhsum "[\"sh\", \"-c\", \"find '$tree' -type f -print0 | xargs -0 xxhsum -H2\"]"

echo "== unchanged re-index with fingerprints vs without (goal: at most 1.15 x)"
python3 "$root/bench/compare.py" "$rounds" \
  kept "[\"$cli\", \"--home\", \"$home\", \"index\", \"Kept\"]" \
  plain "[\"$cli\", \"--home\", \"$home\", \"index\", \"Plain\"]"
