#!/usr/bin/env bash
# Sets up the machine, builds, and starts ZB310ADriver with logging ("-d").
# Without a display it runs under a virtual X server; without a receiver it
# uses the device simulator. Extra arguments go to the program, before the
# "-d": the program examines no argument after "-d".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exe=build/app/shell/ZB310ADriver

# A ZB310A receiver (USB 2F1C:2030) shows up as hidraw devices; without one the
# program plays the hardware with its device simulator.
receiver_present() {
  grep -qsi 'HID_ID=0003:00002F1C:00002030' /sys/class/hidraw/*/device/uevent
}
args=()
if ! receiver_present; then
  echo "run: no ZB310A receiver found, using the device simulator (script it: build/sim/zb310a-sim --name zb310a-demo help)"
  args+=(-simulator)
fi
args+=("$@" -d)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting the program under a virtual X server (xvfb-run)"
  exec xvfb-run -a "$exe" "${args[@]}"
fi
exec "$exe" "${args[@]}"
