#!/usr/bin/env bash
# Configures (once) and builds the one shared build tree build/release, which run.sh and test.sh both use,
# so the second of them only builds what the first did not. Usage: scripts/build.sh [TARGET ...]
# (default: the two programs and their files; "all" builds the tests and benchmarks too).
# Prints the build folder on stdout; the build itself shows on stderr.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build/release"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(tolvik tolvik-cli tolvik_lang)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  extra=()
  command -v ccache >/dev/null 2>&1 && extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTOLVIK_BUILD_GUI=ON -DTOLVIK_BUILD_TESTS=ON \
    "${extra[@]}" >&2
fi
for t in "${targets[@]}"; do
  cmake --build "$dir" -j"$(nproc)" --target "$t" >&2
done
echo "$dir"
