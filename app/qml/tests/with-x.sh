#!/usr/bin/env bash
# Runs a command on a private virtual X server (Xvfb; with --tray also a
# system tray, trayer), whose display number Xvfb picks itself.
#   with-x.sh [--tray] -- command [args...]
set -euo pipefail
tray=0
while [ $# -gt 0 ]; do
  case "$1" in
    --tray) tray=1; shift ;;
    --) shift; break ;;
    *) echo "with-x.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
state=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 1920x1080x24 +extension RANDR -nolisten tcp 5>"$state/display" 2>"$state/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$state/display" ] && break; sleep 0.05; done
[ -s "$state/display" ] || { echo "with-x.sh: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$state/display")"
if [ "$tray" = 1 ]; then
  trayer --edge top --align right --widthtype pixel --width 200 --height 40 --SetDockType false \
    --SetPartialStrut false --transparent false --tint 0x000000 >"$state/trayer.log" 2>&1 &
  pids+=($!)
  # The tray is there once its selection has an owner.
  for _ in $(seq 100); do
    if xwininfo -root -tree 2>/dev/null | grep -qi trayer; then break; fi
    sleep 0.05
  done
fi
"$@"
