#!/usr/bin/env bash
# Installs the Debian packages that building and testing ZelvoDemo need.
# Idempotent: packages that are already installed are skipped.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libgcrypt20-dev
  qt6-base-dev libgl-dev xvfb xauth openbox fonts-dejavu-core fonts-liberation2
  socat ser2net
  dpkg-dev file binutils lintian desktop-file-utils appstream man-db
  librsvg2-bin bash-completion
  nlohmann-json3-dev libarchive-dev gpsd gpsbabel
  libxml2-utils chromium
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
