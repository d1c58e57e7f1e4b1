#!/usr/bin/env bash
# Builds tolvik-cli and times `duplicates` and `missing` over two generated databases of 2,000,000 entries
# each (about 10 % of the files shared) against `LC_ALL=C sort --parallel=2` of the same two item files.
# Usage: bench/copies_bench.sh [DATA_DIR] [ENTRIES] [ROUNDS]   (default bench/out/copies, 2000000, 7)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
data="${1:-$root/bench/out/copies}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvik-cli >/dev/null
python3 "$root/bench/make_copies_catalogue.py" "$data" "${2:-2000000}"
cli="$(find "$build" -name tolvik-cli -type f -perm -u+x | head -n 1)"
python3 "$root/bench/copies_bench.py" "$cli" "$data" "${3:-7}"
