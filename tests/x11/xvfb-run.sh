#!/usr/bin/env bash
# Runs a command against a virtual X server of its own, and always stops that
# server again.
#
#   xvfb-run.sh [--screen WxHxD] -- COMMAND [ARG...]
#
# The server (Xvfb with RANDR, no TCP) picks a free display number itself
# (-displayfd), so parallel runs never collide; COMMAND gets DISPLAY and
# QT_QPA_PLATFORM=xcb. Exits 77 (CTest's "skipped") when Xvfb is missing.
set -uo pipefail

screen=1920x1080x24
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "xvfb-run: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "xvfb-run: no command given" >&2; exit 2; }
command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: Xvfb is missing (package xvfb)" >&2; exit 77; }

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp +extension RANDR 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server writes its display number and a line break once it accepts clients.
for _ in $(seq 1 100); do
  if grep -q . "$work/display" 2>/dev/null && [ "$(tail -c1 "$work/display" | od -An -c | tr -d ' ')" = '\n' ]; then
    break
  fi
  kill -0 "$xvfb" 2>/dev/null || { echo "xvfb-run: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { echo "xvfb-run: Xvfb gave no display number" >&2; exit 1; }

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
