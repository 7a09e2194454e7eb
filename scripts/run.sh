#!/usr/bin/env bash
# Sets up the machine, builds, and starts ZB310ADriver with logging ("-d").
# Without a display it runs under a virtual X server; without a receiver it
# uses the device simulator. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exe=build/app/shell/ZB310ADriver
args=(-d "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting the program under a virtual X server (xvfb-run)"
  exec xvfb-run -a "$exe" "${args[@]}"
fi
exec "$exe" "${args[@]}"
