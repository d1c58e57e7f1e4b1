#!/usr/bin/env bash
# Configures and builds into build/<type> (default Release). Usage: scripts/build.sh [Release|Debug|RelWithDebInfo]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${1:-Release}"
dir="$root/build/$(echo "$type" | tr 'A-Z' 'a-z')"
extra=(-DTOLVIK_BUILD_GUI=ON)
# A Release build is what users run: no tests in it.
[ "$type" = "Release" ] && extra+=(-DTOLVIK_BUILD_TESTS=OFF)
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${extra[@]}" >&2
# Progress and errors go to stderr, so callers can take the folder from stdout and still show the build.
cmake --build "$dir" -j"$(nproc)" >&2
echo "$dir"
