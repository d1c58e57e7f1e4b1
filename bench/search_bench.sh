#!/usr/bin/env bash
# Builds and runs the search benchmarks: name search and Fuzzy rate against grep -c -F on a generated
# item file of 5,000,000 entries, content filter memory and speed against grep -l -F -i.
# Usage: bench/search_bench.sh [DATA_DIR]     (default bench/out/search)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
data="${1:-$root/bench/out/search}"
mkdir -p "$data"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target name_search_bench content_filter_bench >/dev/null
"$build/bench/name_search_bench" --dir "$data" --reps 7
"$build/bench/content_filter_bench" --dir "$data" --reps 7
