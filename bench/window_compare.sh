#!/usr/bin/env bash
# Compares the window of two builds on one catalogue: start to a shown window, and Enter to the "Found"
# panel for a search. Alternates the two programs, warms the page cache right before each pair, and
# prints the median of each figure and the median of the ratios (NEW / REFERENCE; below 1 is faster).
# Usage: bench/window_compare.sh NEW_BENCH REFERENCE_BENCH HOME [RUNS] [QUERY] [enter|click]
# (each *_BENCH a window_start_search_bench built against its version; HOME from make_catalogue.py)
set -euo pipefail
new="$1" ref="$2" home="$3" runs="${4:-7}" query="${5:-report}" how="${6:-enter}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < runs; i++)); do
  cat "$home"/databases/*.dbt "$home"/databases/*.prt | cksum >/dev/null  # warm the cache
  "$new" "$home" "$query" "$how" >>"$out/new"
  cat "$home"/databases/*.dbt "$home"/databases/*.prt | cksum >/dev/null
  "$ref" "$home" "$query" "$how" >>"$out/ref"
done
python3 - "$out/new" "$out/ref" <<'PY'
import statistics, sys
new = [list(map(float, l.split()[:2])) for l in open(sys.argv[1])]
ref = [list(map(float, l.split()[:2])) for l in open(sys.argv[2])]
for k, what in enumerate(("start to shown window", "press to Found panel")):
    ratios = [n[k] / r[k] for n, r in zip(new, ref)]
    print(f"{what}: new {statistics.median(x[k] for x in new):.1f} ms, reference "
          f"{statistics.median(x[k] for x in ref):.1f} ms, median ratio {statistics.median(ratios):.3f}")
PY
