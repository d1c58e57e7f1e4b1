#!/usr/bin/env bash
# Builds tolvik-cli and times `stats --by kind` and `stats --by folder` over a generated database of
# 2,000,000 entries against `cat` of its item file to a pipe.
# Usage: bench/stats_bench.sh [DATA_DIR] [ENTRIES] [ROUNDS]   (default bench/out/stats, 2000000, 9)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
data="${1:-$root/bench/out/stats}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvik-cli >/dev/null
python3 "$root/bench/make_catalogue.py" "$data" "${2:-2000000}"
cli="$(find "$build" -name tolvik-cli -type f -perm -u+x | head -n 1)"
python3 "$root/bench/stats_bench.py" "$cli" "$data" "${3:-9}"
