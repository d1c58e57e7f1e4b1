#!/usr/bin/env bash
# tolvik-cli where over local files against a catalogue of many fingerprints, against its parts in the same
# run (fingerprinting alone, loading alone) and the load against `cat` of the fingerprint file to a pipe;
# memory per catalogued fingerprint. The files and the catalogue are generated once under the work folder.
# Usage: bench/where_vs_cat.sh [LOCAL_FILES] [CATALOGUED] [ROUNDS]   (defaults 100000 10000000 5)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${TOLVIK_BENCH_DIR:-$root/bench/out}"
dir="$root/build/release"
mkdir -p "$work"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli where_bench -j"$(nproc)" >/dev/null
"$dir/bench/where_bench" "$work" "$dir/bin/tolvik-cli" "${1:-100000}" "${2:-10000000}" "${3:-5}"
