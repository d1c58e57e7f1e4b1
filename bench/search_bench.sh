#!/bin/sh
# Builds and runs the search benchmarks: name search and Fuzzy rate against grep -c -F on a generated
# item file of 5,000,000 entries, content filter memory and speed against grep -l -F -i.
# Usage: bench/search_bench.sh [BUILD_DIR] [DATA_DIR]
set -e
build=${1:-build}
data=${2:-/tmp/tolvik-bench}
cmake --build "$build" -j2 --target name_search_bench content_filter_bench
"$build/bench/name_search_bench" --dir "$data" --reps 7
"$build/bench/content_filter_bench" --dir "$data" --reps 7
