#!/usr/bin/env bash
# Archive members: (1) listing small zips (archive_list_bench); (2) an index run over a tree where 5 % of the
# files are zips, listing them vs the same run without (side file removed before each round: every archive
# is read); (3) a large .tar.gz listed by an index run vs `tar -tzf`; (4) a search over 1,000,000 entries
# and 1,000,000 members vs grep -F printing the matches of both listings.
# Usage: bench/archives_bench.sh [ROUNDS] [TAR_MB] [MEMBERS]   (defaults 5 500 1000000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
tarmb="${2:-500}"
members="${3:-1000000}"
work="${TOLVIK_BENCH_DIR:-$root/bench/out}/archives"
dir="$root/build/release"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target tolvik-cli archive_list_bench -j2 >/dev/null
cli="$dir/bin/tolvik-cli"
mkdir -p "$work"

echo "== (1) listing small zip archives, warm"
"$dir/bench/archive_list_bench" --dir "$work/zips" --archives 2000 --reps "$rounds"

echo "== (2) index run with listing vs without, 5 % of the files zips (goal: at most 1.2 x)"
tree="$work/tree"
if [ ! -d "$tree" ]; then
  python3 - "$tree" <<'PY'
import os, sys, zipfile
root = sys.argv[1]
for d in range(200):
    folder = os.path.join(root, "d%03d" % d)
    os.makedirs(folder)
    for f in range(95):
        with open(os.path.join(folder, "file%02d.txt" % f), "w") as out:
            out.write("x" * (f * 10))
    for z in range(5):
        with zipfile.ZipFile(os.path.join(folder, "set%d.zip" % z), "w") as zf:
            for m in range(20):
                zf.writestr("photos/img%02d.jpg" % m, "y" * 100)
PY
fi
find "$tree" -type f -print0 | xargs -0 cat >/dev/null
home="$work/home-tree"
rm -rf "$home"
"$cli" --home "$home" new --title Listed --include "$tree" --archives yes >/dev/null
"$cli" --home "$home" new --title Plain --include "$tree" >/dev/null
"$cli" --home "$home" index Listed Plain >/dev/null 2>&1
side="$(ls "$home"/databases/*.dbm)"
python3 "$root/bench/compare.py" "$rounds" \
  listing "[\"sh\", \"-c\", \"rm -f '$side'; exec '$cli' --home '$home' index Listed\"]" \
  plain "[\"$cli\", \"--home\", \"$home\", \"index\", \"Plain\"]"
echo "   unchanged re-index (archives kept from the side file):"
python3 "$root/bench/compare.py" "$rounds" \
  listing "[\"$cli\", \"--home\", \"$home\", \"index\", \"Listed\"]" \
  plain "[\"$cli\", \"--home\", \"$home\", \"index\", \"Plain\"]"

echo "== (3) a ${tarmb} MB .tar.gz: listing by an index run vs tar -tzf (goal: at most 1.0 x)"
big="$work/big"
if [ ! -f "$big/backup.tar.gz" ]; then
  rm -rf "$big" "$work/big-src"
  mkdir -p "$big" "$work/big-src"
  for i in $(seq 1 "$tarmb"); do head -c 1048576 /dev/urandom >"$work/big-src/part$i.bin"; done
  tar -C "$work/big-src" -czf "$big/backup.tar.gz" .
  rm -rf "$work/big-src"
fi
cat "$big/backup.tar.gz" >/dev/null
home="$work/home-big"
rm -rf "$home"
"$cli" --home "$home" new --title Big --include "$big" --archives yes >/dev/null
"$cli" --home "$home" index Big >/dev/null 2>&1
side="$(ls "$home"/databases/*.dbm)"
python3 "$root/bench/compare.py" "$rounds" \
  listing "[\"sh\", \"-c\", \"rm -f '$side'; exec '$cli' --home '$home' index Big\"]" \
  tar "[\"tar\", \"-tzf\", \"$big/backup.tar.gz\"]"

echo "== (4) search over $members entries and $members members vs grep -F over both listings (goal: at most 1.0 x)"
home="$work/home-search"
python3 "$root/bench/make_catalogue.py" "$home" "$members"
zips="$work/search-zips"
if [ ! -d "$zips" ]; then
  python3 - "$zips" "$members" <<'PY'
import os, sys, zipfile, random
root, total = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
rng = random.Random(3)
words = "invoice photo holiday backup project draft final notes report budget scan".split()
per = 10000
for z in range((total + per - 1) // per):
    with zipfile.ZipFile(os.path.join(root, "arch%04d.zip" % z), "w", zipfile.ZIP_STORED) as zf:
        for m in range(min(per, total - z * per)):
            zf.writestr("dir%d/%s_%d.jpg" % (m % 50, rng.choice(words), m), b"")
PY
fi
"$cli" --home "$home" new --title Zips --include "$zips" --archives yes >/dev/null 2>&1 || true
"$cli" --home "$home" index Zips >/dev/null 2>&1
listing="$work/members.txt"
python3 - "$zips" "$listing" <<'PY'
import os, sys, zipfile
root, out = sys.argv[1], sys.argv[2]
with open(out, "w") as f:
    for name in sorted(os.listdir(root)):
        for n in zipfile.ZipFile(os.path.join(root, name)).namelist():
            f.write(os.path.join(root, name) + "/" + n + "\n")
PY
dbt="$home/databases/benchcatalogu.dbt"
cat "$dbt" "$listing" "$home"/databases/*.dbm >/dev/null
python3 "$root/bench/compare.py" "$rounds" \
  search "[\"$cli\", \"--home\", \"$home\", \"search\", \"--db\", \"Share\", \"--db\", \"Zips\", \"--format\", \"paths\", \"report\"]" \
  grep "[\"grep\", \"-F\", \"-i\", \"report\", \"$dbt\", \"$listing\"]"
