#!/usr/bin/env bash
# The checks CI runs after the test suite (.ci/run): source formatting, the unit and window tests once more
# under AddressSanitizer + UndefinedBehaviorSanitizer with warnings as errors and the literal finder forced
# onto its SSE2 path, the tests that start runs under ThreadSanitizer, and every fuzz target for a while on
# its seeds. Installs what it needs through apt.
# Usage: scripts/ci-checks.sh [seconds per fuzz target, default 20]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
fuzz_seconds="${1:-20}"
jobs="$(nproc)"

# What the build needs (Qt, libzip, libxxhash …), as the README's commands install it.
"$root/scripts/setup.sh"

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
# UBSan (no recovery), so the unit tests built beside the fuzz targets run under the sanitizers too, the
# window tests (offscreen) among them. Benchmarks stay out of it; warnings are errors here as well.
step "sanitizer build (clang, ASan + UBSan, warnings as errors, SSE2 literal finder)"
build="$root/build/ci-sanitize"
# Line tables only and -O1: the reports keep their file and line, the builds take far less time.
san_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG")
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${san_flags[@]}" \
  -DTOLVIK_FUZZ=ON -DTOLVIK_BUILD_TESTS=ON -DTOLVIK_BUILD_GUI=ON -DTOLVIK_BUILD_BENCH=OFF \
  -DTOLVIK_WERROR=ON -DTOLVIK_FORCE_SSE2=ON >/dev/null
cmake --build "$build" -j"$jobs"

step "unit and window tests under the sanitizers"
# Qt's own libraries are not instrumented: what they keep for the life of the process is theirs.
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --timeout 300 --output-on-failure)

# The code that runs on worker threads, under ThreadSanitizer: every test program that starts runs (the
# walk, the index run, the search with its second reader and output thread, export, import, the window
# and its dialogs offscreen) must pass without a report.
step "ThreadSanitizer build of the tests that start runs (clang)"
tsan="$root/build/ci-tsan"
threaded=(walker_test index_run_test run_history_test index_run_disk_test search_run_test database_lists_test
  archive_import_test archive_export_test cli_index_test cli_search_output_threads_test cli_watch_test
  duplicates_test loaded_database_test typeahead_test gui_main_window_test gui_typeahead_test gui_disks_test
  dialog_archive_test item_line_readers_test catalogue_stats_test gui_statistics_test cli_volume_test
  fingerprints_test cli_verify_test gui_first_use_test member_listing_test cli_archives_test
  dialog_verify_test cli_content_copies_test)
CC=clang CXX=clang++ cmake -S "$root" -B "$tsan" "${san_flags[@]}" -DTOLVIK_TSAN=ON \
  -DTOLVIK_BUILD_TESTS=ON -DTOLVIK_BUILD_GUI=ON -DTOLVIK_BUILD_BENCH=OFF -DTOLVIK_WERROR=ON >/dev/null
cmake --build "$tsan" -j"$jobs" --target tolvik-cli "${threaded[@]}"

step "tests that start runs, under ThreadSanitizer"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
tsan_failed=()
run_tsan() {
  local t="$1"
  # A second copy of the window is started through QProcess, whose clone() ThreadSanitizer cannot follow.
  local filter="--gtest_filter=-MainWindowStartUp.ASecondCopyQuitsWithoutAWindow"
  if (cd "$tsan" && QT_QPA_PLATFORM="offscreen:configfile=$root/tests/data/offscreen_screen.json" \
        timeout 900 "$tsan/tests/$t" "$filter" >"$tsan/$t.log" 2>&1); then
    echo "ok: $t"
  else
    echo "FAILED: $t (log: $tsan/$t.log)"
    tail -n 60 "$tsan/$t.log"
    return 1
  fi
}
# One at a time: several of them time how fast a stop lands, and each runs threads of its own.
for t in "${threaded[@]}"; do
  run_tsan "$t" || tsan_failed+=("$t")
done
if [ ${#tsan_failed[@]} -gt 0 ]; then
  echo "ci-checks: under ThreadSanitizer: ${tsan_failed[*]}" >&2
  exit 1
fi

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
