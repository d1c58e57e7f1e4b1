#!/usr/bin/env bash
# The checks CI runs after the test suite (.ci/run): source formatting, the unit tests once more under
# AddressSanitizer + UndefinedBehaviorSanitizer with warnings as errors and the literal finder forced onto
# its SSE2 path, and every fuzz target for a while on its seeds. Installs what it needs through apt.
# Usage: scripts/ci-checks.sh [seconds per fuzz target, default 30]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
fuzz_seconds="${1:-30}"
jobs="$(nproc)"

# clang with libFuzzer (clang's runtime package) and clang-format.
need=(clang libclang-rt-dev clang-format)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "ci-checks: please install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

step() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }

step "clang-format over the tracked sources"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# One clang build serves both sanitizer checks: the fuzz option instruments every layer with ASan and
# UBSan (no recovery), so the unit tests built beside the fuzz targets run under the sanitizers too.
# The window program and benchmarks stay out of it; warnings are errors here as well.
step "sanitizer build (clang, ASan + UBSan, warnings as errors, SSE2 literal finder)"
build="$root/build/ci-sanitize"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVIK_FUZZ=ON -DTOLVIK_BUILD_TESTS=ON -DTOLVIK_BUILD_GUI=OFF -DTOLVIK_BUILD_BENCH=OFF \
  -DTOLVIK_WERROR=ON -DTOLVIK_FORCE_SSE2=ON >/dev/null
cmake --build "$build" -j"$jobs"

step "unit tests under the sanitizers"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --timeout 300 --output-on-failure)

step "fuzz targets, ${fuzz_seconds} s each on their seeds"
failed=()
run_target() {
  local target="$1" name="${1%_fuzz}"
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # Crash files land in the build folder, never in the source tree.
  if ! (cd "$build" && "$build/fuzz/$target" "$corpus" "$root/fuzz/seeds/$name" \
          -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
          >"$build/$target.log" 2>&1); then
    echo "FAILED: $target (log: $build/$target.log)"
    tail -n 40 "$build/$target.log"
    return 1
  fi
  echo "ok: $target ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$') runs)"
}
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
# Two at a time: one per core.
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for t in "${targets[@]:i:2}"; do
    run_target "$t" & pids+=("$!:$t")
  done
  for entry in "${pids[@]}"; do
    wait "${entry%%:*}" || failed+=("${entry#*:}")
  done
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "ci-checks: fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
step "all checks passed"
