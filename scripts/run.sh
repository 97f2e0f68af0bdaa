#!/usr/bin/env bash
# Installs dependencies, builds, and starts ZelvoDemo on its built-in default.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build RelWithDebInfo
exec build/src/cli/zelvocli decode tests/data/demo_capture.bin
