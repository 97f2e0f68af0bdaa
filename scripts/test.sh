#!/usr/bin/env bash
# Installs dependencies, builds, and runs every test: the normal build, then
# the core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build RelWithDebInfo
(cd build && ctest --output-on-failure -j"$(nproc)")
bash scripts/build.sh build-asan Debug -DZELVO_SANITIZE=ON -DZELVO_CORE_ONLY=ON
(cd build-asan && ctest --output-on-failure -j"$(nproc)" -L core)
