#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Does nothing when all are present.
set -euo pipefail
PACKAGES=(
  g++ cmake make pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev qt6-charts-dev libqt6opengl6-dev
  libzip-dev zlib1g-dev libcli11-dev libxxhash-dev libarchive-dev help2man
  libgtest-dev libgmock-dev
  tzdata locales zip unzip findutils grep
  dbus-daemon
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Tolvik needs these packages; please run:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
