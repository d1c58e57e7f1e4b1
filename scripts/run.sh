#!/usr/bin/env bash
# Sets up, builds the programs in the shared build tree (build/release, as test.sh) and starts Tolvik.
# Without a display it says so and shows the tolvik-cli usage.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
dir="$("$root/scripts/build.sh" | tail -n 1)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the window program cannot start here." >&2
  echo "The command-line companion works without a display:" >&2
  echo >&2
  exec "$dir/bin/tolvik-cli" --help
fi
exec "$dir/bin/tolvik" "$@"
