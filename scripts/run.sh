#!/usr/bin/env bash
# Installs dependencies, builds, and starts ZelvoDemo on its built-in default:
# `zelvodemo --demo`, against the simulated receiver, with settings and a log
# file of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build RelWithDebInfo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "ZelvoDemo is a desktop program; to run it on a virtual display instead:" >&2
  echo "  xvfb-run -a -s \"-screen 0 1280x1024x24\" build/src/gui/zelvodemo --demo" >&2
  exit 2
fi
exec build/src/gui/zelvodemo --demo "$@"
