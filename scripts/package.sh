#!/usr/bin/env bash
# Builds the Debian package: zelvodemo_<version>_<arch>.deb in build/package/
# (or the folder given as $2), made by CPack from the build folder build/ (or $1),
# which is configured and brought up to date first.
#
#   bash scripts/package.sh
#   sudo apt-get install ./build/package/zelvodemo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
OUT_DIR="${2:-$BUILD_DIR/package}"
bash scripts/deps.sh
if [ -f "$BUILD_DIR/CMakeCache.txt" ] && grep -q '^ZELVO_CORE_ONLY:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  echo "package.sh: $BUILD_DIR builds the core only; the package needs the desktop program" >&2
  exit 2
fi
bash scripts/build.sh "$BUILD_DIR" RelWithDebInfo
mkdir -p "$OUT_DIR"
OUT_ABS="$(cd "$OUT_DIR" && pwd)"
(cd "$BUILD_DIR" && cpack -G DEB -B "$OUT_ABS" >/dev/null)
rm -rf "$OUT_ABS/_CPack_Packages"
ls "$OUT_ABS"/zelvodemo_*.deb
