#!/usr/bin/env bash
# Sets up, builds everything in the shared build tree (build/release, as run.sh) and runs every test.
# Arguments go to ctest (e.g. scripts/test.sh -R Cli).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
dir="$("$root/scripts/build.sh" all | tail -n 1)"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
