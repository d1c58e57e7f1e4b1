#!/usr/bin/env bash
# Search with many hits: `tolvik-cli search` over a generated catalogue of 2,000,000 entries (about 10 %
# of the names hold "report", about 15 % end in ".jpg") against `LC_ALL=C grep -F` printing the matching
# lines of the same item file, alternating the two, output to a file; then a query without hits against
# `grep -c -F`. Prints the ratio of medians and the peak memory of both.
# Usage: bench/search_output_bench.sh [ENTRIES] [ROUNDS]     (defaults 2000000 and 9)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entries="${1:-2000000}"
rounds="${2:-9}"
home="${TOLVIK_BENCH_DIR:-$root/bench/out}/catalogue-$entries"
dir="$root/build/release"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli -j"$(nproc)" >/dev/null
python3 "$root/bench/make_catalogue.py" "$home" "$entries"
cli="$dir/bin/tolvik-cli"
dbt="$home/databases/benchcatalogu.dbt"
ours() { echo "[\"env\", \"LC_ALL=C\", \"$cli\", \"--home\", \"$home\", \"search\", $1]"; }
grep_() { echo "[\"env\", \"LC_ALL=C\", \"grep\", $1, \"$dbt\"]"; }
hits() { env LC_ALL=C "$cli" --home "$home" search "$@" 2>/dev/null | wc -l; }
echo "catalogue: $home ($entries entries)"
echo "== Full \"report\" --format paths ($(hits --format paths report) rows)"
python3 "$root/bench/compare.py" "$rounds" tolvik "$(ours '"--format", "paths", "report"')" \
  grep-F "$(grep_ '"-F", "report"')"
echo "== Classic \"*.jpg\" --format paths ($(hits --mode classic --format paths '*.jpg') rows)"
python3 "$root/bench/compare.py" "$rounds" tolvik "$(ours '"--mode", "classic", "--format", "paths", "*.jpg"')" \
  grep-F "$(grep_ '"-F", ".jpg"')"
echo "== Full \"report\" --format tsv"
python3 "$root/bench/compare.py" "$rounds" tolvik "$(ours '"--format", "tsv", "report"')" \
  grep-F "$(grep_ '"-F", "report"')"
echo "== Classic \"*.jpg\" --format tsv"
python3 "$root/bench/compare.py" "$rounds" tolvik "$(ours '"--mode", "classic", "--format", "tsv", "*.jpg"')" \
  grep-F "$(grep_ '"-F", ".jpg"')"
echo "== No hit: Full \"qwxzv\" against grep -c -F"
python3 "$root/bench/compare.py" "$rounds" tolvik "$(ours '"--format", "paths", "qwxzv"')" \
  grep-c-F "$(grep_ '"-c", "-F", "qwxzv"')"
