#!/usr/bin/env bash
# Checks the virtual X servers of x11-server.sh: each run gets a display of its
# own that only holders of its cookie may use, the fixture's tests share one,
# and no server outlives its run, whether the command ends, fails, runs into a
# time limit or its wrapper is killed.
#
#   x11-server-selftest.sh PATH-TO-zb310a-xwait
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
server="$here/x11-server.sh"
xwait="${1:?usage: x11-server-selftest.sh PATH-TO-zb310a-xwait}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Records what a command sees: display, authority, the server's pid (the one
# X server started with this run's authority file) and whether the cookie is
# needed.
probe='echo $$ > "$0/command"; echo "$DISPLAY" > "$0/display"; echo "$XAUTHORITY" > "$0/auth"; echo "$QT_QPA_PLATFORM" > "$0/qpa";
  pgrep -f -- "-auth $XAUTHORITY" | head -n1 > "$0/pid";
  "$1" --timeout 5 && echo ok > "$0/with-cookie";
  XAUTHORITY=/dev/null "$1" --timeout 1 2>/dev/null && echo ok > "$0/without-cookie"; true'

# ended DIR: the server recorded in DIR is gone (within 5 s).
ended() {
  local pid i
  pid=$(cat "$1/pid" 2>/dev/null)
  [ -n "$pid" ] || return 1
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# A run: a display of its own, reachable with the cookie only, ended afterwards.
mkdir "$work/a"
bash "$server" run -- bash -c "$probe" "$work/a" "$xwait"
rc=$?
[ "$rc" -eq 0 ] || fail "run exited $rc"
[[ "$(cat "$work/a/display" 2>/dev/null)" =~ ^:[0-9]+$ ]] || fail "DISPLAY is '$(cat "$work/a/display" 2>/dev/null)'"
[ "$(cat "$work/a/qpa" 2>/dev/null)" = xcb ] || fail "QT_QPA_PLATFORM is not xcb"
[ -s "$work/a/with-cookie" ] || fail "the command cannot reach its server"
[ -e "$work/a/without-cookie" ] && fail "the server lets in clients without the cookie"
ended "$work/a" || fail "the server outlived a normal run"
[ -e "$(dirname "$(cat "$work/a/auth")")" ] && fail "the servers' folder outlived the run"

# A failing command: its status is passed on, the server is ended.
mkdir "$work/b"
bash "$server" run -- bash -c "$probe; exit 3" "$work/b" "$xwait"
rc=$?
[ "$rc" -eq 3 ] || fail "exit status $rc instead of 3"
ended "$work/b" || fail "the server outlived a failing command"

# The window manager and the tray are up before the command starts, and end with it.
mkdir "$work/c"
helpers='"$1" --timeout 0.2 --wm --tray && echo ok > "$0/both";
  for p in $(pgrep -x openbox); do
    tr "\0" "\n" < "/proc/$p/environ" | grep -qx "DISPLAY=$DISPLAY" && echo "$p";
  done > "$0/wm"'
bash "$server" run --wm --tray --xwait "$xwait" -- bash -c "$probe; $helpers" "$work/c" "$xwait"
[ -s "$work/c/both" ] || fail "window manager or tray missing when the command starts"
[ -s "$work/c/wm" ] || fail "no openbox on the run's display"
ended "$work/c" || fail "the server outlived a run with window manager and tray"
wm=$(head -n1 "$work/c/wm" 2>/dev/null)
[ -n "$wm" ] && kill -0 "$wm" 2>/dev/null && fail "openbox outlived its server"

# A time limit (SIGTERM to the wrapper) ends command and server at once.
mkdir "$work/d"
start=$SECONDS
timeout 4 bash "$server" run -- bash -c "$probe; exec sleep 300" "$work/d" "$xwait"
rc=$?
[ "$rc" -eq 124 ] || fail "exit status $rc after the time limit instead of 124"
[ $((SECONDS - start)) -le 15 ] || fail "the time limit did not end the run"
ended "$work/d" || fail "the server outlived the time limit"

# A killed wrapper (SIGKILL, no chance to clean up): the supervisor notices.
mkdir "$work/e"
bash "$server" run -- bash -c "$probe; exec sleep 300" "$work/e" "$xwait" &
wrapper=$!
for i in $(seq 1 100); do [ -s "$work/e/pid" ] && break; sleep 0.1; done
kill -KILL "$wrapper"
wait "$wrapper" 2>/dev/null
ended "$work/e" || fail "the server outlived its killed wrapper"
for i in $(seq 1 30); do [ -e "$(dirname "$(cat "$work/e/auth")")" ] || break; sleep 0.1; done
[ -e "$(dirname "$(cat "$work/e/auth")")" ] && fail "the folder of a killed wrapper's servers was left behind"
kill -KILL "$(cat "$work/e/command" 2>/dev/null)" 2>/dev/null

# Two runs at once: two displays.
mkdir "$work/f" "$work/g"
bash "$server" run -- bash -c "$probe; sleep 1" "$work/f" "$xwait" &
bash "$server" run -- bash -c "$probe; sleep 1" "$work/g" "$xwait"
wait
[ -s "$work/f/display" ] && [ "$(cat "$work/f/display")" != "$(cat "$work/g/display")" ] \
  || fail "parallel runs share a display ($(cat "$work/f/display" "$work/g/display" 2>/dev/null | tr '\n' ' '))"

# The fixture: tests of one run share the servers that "start" made, "stop"
# ends them.
root="$work/states"
name="selftest-$$"
bash "$server" start --state-root "$root" --name "$name" > "$work/start.log" 2>&1 || fail "start: $(cat "$work/start.log")"
mkdir "$work/h" "$work/i"
bash "$server" exec --state-root "$root" --name "$name" -- bash -c "$probe" "$work/h" "$xwait"
bash "$server" exec --state-root "$root" --name "$name" -- bash -c "$probe" "$work/i" "$xwait"
[ -s "$work/h/with-cookie" ] || fail "a fixture test cannot reach the server"
[ "$(cat "$work/h/display" 2>/dev/null)" = "$(cat "$work/i/display" 2>/dev/null)" ] || fail "fixture tests got different servers"
kill -0 "$(cat "$work/h/pid" 2>/dev/null || echo 0)" 2>/dev/null || fail "the fixture server ended after a test"
bash "$server" stop --state-root "$root" --name "$name" > /dev/null
ended "$work/h" || fail "stop did not end the fixture server"
[ -z "$(ls -A "$root" 2>/dev/null)" ] || fail "stop left $(ls "$root")"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "x11-server self-test passed"
