#!/usr/bin/env bash
# Virtual X servers for tests: never the user's display, never a fixed display
# number, always ended again.
#
#   x11-server.sh run   [SERVER] -- COMMAND [ARG...]
#       Starts private servers, runs COMMAND against them, ends them; exits
#       with COMMAND's status. For running one X11 test by hand.
#   x11-server.sh start --state-root DIR --name NAME [SERVER]
#   x11-server.sh exec  --state-root DIR --name NAME [SERVER] -- COMMAND [ARG...]
#   x11-server.sh stop  --state-root DIR --name NAME
#       The CTest fixture: "start" (FIXTURES_SETUP) starts the servers once
#       for the CTest run that calls it, "exec" runs a test against them, and
#       "stop" (FIXTURES_CLEANUP) ends them. A test started without its
#       fixture (by hand, or with --fixture-exclude-setup) gets private
#       servers as with "run".
#
# SERVER options (any combination; none gives a plain Xvfb):
#   --wm           an openbox window manager
#   --tray         a system tray (trayer)
#   --two-screens  Xephyr nested in an Xvfb: two screens side by side at
#                  +0+0 (1920x1080) and +1920+0 (1280x1024), joined by XINERAMA
#   --xwait PATH   the zb310a-xwait helper that tells when the window manager
#                  and the tray are up (without it they get a fixed 2 s)
#
# The plain server is `Xvfb -screen 0 1920x1080x24 +extension RANDR`. The
# display number is chosen by the server itself (-displayfd), so parallel runs
# and other users never collide. Each server set has its own random
# MIT-MAGIC-COOKIE: the command gets DISPLAY, XAUTHORITY and QT_QPA_PLATFORM=xcb.
#
# A detached supervisor owns the servers. It ends them when "stop" asks, when
# the process that owns the set dies (the CTest run for "start", the wrapper
# for "run"; checked every half second, so a killed or timed-out run leaves
# nothing behind), or after 6 hours at the latest.
set -uo pipefail

self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
readonly kLifetimeSeconds=$((6 * 3600))
readonly kReadySeconds=30

die() { echo "x11-server: $*" >&2; exit 2; }

# The CTest process this script runs under (tests are its children, possibly
# through wrappers); empty when not started by CTest.
ctest_pid() {
  local pid=$PPID stat rest i
  for i in $(seq 1 16); do
    [ "$pid" -gt 1 ] 2>/dev/null || return 1
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = ctest ] && { echo "$pid"; return 0; }
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    rest=${stat##*) }           # the name may hold spaces and parentheses
    pid=$(echo "$rest" | awk '{print $2}')
  done
  return 1
}

# Writes an authority file whose one MIT-MAGIC-COOKIE-1 entry matches every
# display number and host (FamilyWild, empty number): the number is known only
# once the server runs.
write_authority() {
  local file="$1" cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n' | sed 's/../\\x&/g')
  ( umask 077; printf '%b' "\\xff\\xff\\x00\\x00\\x00\\x00\\x00\\x12MIT-MAGIC-COOKIE-1\\x00\\x10$cookie" > "$file" )
}

# start_server NAME DISPLAYFILE COMMAND...: starts an X server that writes its
# display number to DISPLAYFILE, and waits for it (bounded).
start_server() {
  local name="$1" displayfile="$2" pid i
  shift 2
  : > "$displayfile"
  "$@" -displayfd 9 9> "$displayfile" > "$state/$name.log" 2>&1 &
  pid=$!
  echo "$pid" >> "$state/pids"
  for i in $(seq 1 $((kReadySeconds * 10))); do
    # The server writes the number and a line feed once it accepts clients.
    [[ "$(cat "$displayfile")" =~ ^[0-9]+$ ]] && [ "$(wc -l < "$displayfile")" -ge 1 ] \
      && { echo "$pid"; return 0; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "x11-server: $name did not start:" >&2
  cat "$state/$name.log" >&2
  return 1
}

# Starts a helper client (window manager, tray) on the test display.
start_client() {
  local name="$1"
  shift
  "$@" > "$state/$name.log" 2>&1 &
  echo $! >> "$state/pids"
}

supervise() {
  state="$1" owner="$2"
  shift 2
  local wm=0 tray=0 two=0 xwait=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --wm) wm=1 ;;
      --tray) tray=1 ;;
      --two-screens) two=1 ;;
      --xwait) xwait="$2"; shift ;;
    esac
    shift
  done
  : > "$state/pids"
  finish() {
    local pids pid i
    pids=$(tac "$state/pids" 2>/dev/null)
    # Clients first, then the nested server, then the outer one.
    for pid in $pids; do kill -TERM "$pid" 2>/dev/null; done
    for i in $(seq 1 50); do
      alive=0
      for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
      [ "$alive" -eq 0 ] && break
      sleep 0.1
    done
    for pid in $pids; do kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$state"
  }
  trap finish EXIT
  trap 'exit 0' TERM INT HUP

  export XAUTHORITY="$state/Xauthority"
  write_authority "$XAUTHORITY"
  # The window manager and the tray get a home of their own: no user config
  # is read and nothing is written to the user's folders.
  export HOME="$state/home" XDG_CONFIG_HOME="$state/home/.config" XDG_CACHE_HOME="$state/home/.cache"
  export XDG_DATA_HOME="$state/home/.local/share" XDG_RUNTIME_DIR="$state/home/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

  local display
  if [ "$two" -eq 1 ]; then
    start_server xvfb-outer "$state/outer" Xvfb -screen 0 3200x1080x24 -nolisten tcp -auth "$XAUTHORITY" \
      > /dev/null || exit 1
    DISPLAY=":$(head -n1 "$state/outer")" start_server xephyr "$state/display" Xephyr \
      -screen 1920x1080 -screen 1280x1024 +xinerama -extension RANDR -nolisten tcp -auth "$XAUTHORITY" \
      > /dev/null || exit 1
  else
    start_server xvfb "$state/display" Xvfb -screen 0 1920x1080x24 +extension RANDR -nolisten tcp \
      -auth "$XAUTHORITY" > /dev/null || exit 1
  fi
  display=":$(head -n1 "$state/display")"
  export DISPLAY="$display"

  local wait_args=()
  if [ "$wm" -eq 1 ]; then
    start_client openbox openbox --sm-disable
    wait_args+=(--wm)
  fi
  if [ "$tray" -eq 1 ]; then
    start_client trayer trayer --edge top --align right --widthtype pixel --width 200 --height 40 \
      --SetDockType false --SetPartialStrut false --transparent false --tint 0x000000
    wait_args+=(--tray)
  fi
  if [ ${#wait_args[@]} -gt 0 ]; then
    if [ -n "$xwait" ]; then
      "$xwait" --timeout "$kReadySeconds" "${wait_args[@]}" || { cat "$state"/*.log >&2; exit 1; }
    else
      sleep 2
    fi
  fi

  printf 'DISPLAY=%q\nXAUTHORITY=%q\n' "$display" "$XAUTHORITY" > "$state/env"
  echo "$display" > "$state/ready"

  local started=$SECONDS pid
  while [ ! -e "$state/stop" ] && kill -0 "$owner" 2>/dev/null \
        && [ $((SECONDS - started)) -lt "$kLifetimeSeconds" ]; do
    for pid in $(cat "$state/pids"); do
      if ! kill -0 "$pid" 2>/dev/null && [ ! -e "$state/lost-$pid" ]; then
        echo "x11-server: process $pid ended early (see $state/*.log)" >&2
        touch "$state/lost-$pid"
      fi
    done
    sleep 0.5
  done
}

# launch STATE OWNER SERVER...: starts the supervisor, detached from the
# caller's session and output, and waits until the servers are ready.
launch() {
  local state="$1" owner="$2" sup i
  shift 2
  mkdir -p "$state" || die "cannot create $state"
  setsid bash "$self" supervise "$state" "$owner" "$@" < /dev/null > "$state/supervisor.log" 2>&1 &
  sup=$!
  echo "$sup" > "$state/supervisor"
  for i in $(seq 1 $((kReadySeconds * 2 * 10))); do
    [ -s "$state/ready" ] && return 0
    kill -0 "$sup" 2>/dev/null || break
    sleep 0.1
  done
  echo "x11-server: the X servers did not come up:" >&2
  cat "$state/supervisor.log" >&2 2>/dev/null
  end_servers "$state"
  return 1
}

# Asks the supervisor to end everything and waits for it (bounded); kills
# what is left if it does not answer.
end_servers() {
  local state="$1" sup pid i
  [ -d "$state" ] || return 0
  sup=$(cat "$state/supervisor" 2>/dev/null)
  touch "$state/stop" 2>/dev/null
  for i in $(seq 1 150); do
    [ -n "$sup" ] && kill -0 "$sup" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$sup" ] && kill -0 "$sup" 2>/dev/null; then
    kill -KILL "$sup" 2>/dev/null
  fi
  for pid in $(cat "$state/pids" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$state"
}

run_with() {
  local state="$1"
  shift
  # shellcheck disable=SC1091
  . "$state/env"
  export DISPLAY XAUTHORITY QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

command="${1:-}"
[ $# -gt 0 ] && shift
state_root="" name="" server=()
while [ $# -gt 0 ]; do
  case "$1" in
    --state-root) state_root="$2"; shift 2 ;;
    --name) name="$2"; shift 2 ;;
    --wm|--tray|--two-screens) server+=("$1"); shift ;;
    --xwait) server+=("$1" "$2"); shift 2 ;;
    --) shift; break ;;
    *) [ "$command" = supervise ] && break; die "unknown option $1" ;;
  esac
done

# Sets owner (the CTest run, else the caller) and state (its servers' folder).
fixture_state() {
  [ -n "$state_root" ] && [ -n "$name" ] || die "--state-root and --name are needed"
  [[ "$name" =~ ^[A-Za-z0-9_.-]+$ ]] || die "bad --name $name"
  owner=$(ctest_pid) || owner=$PPID
  state="$state_root/$owner-$name"
}

private_run() {
  [ $# -gt 0 ] || die "no command given"
  local status
  private=$(mktemp -d "${TMPDIR:-/tmp}/zb310a-x11.XXXXXX") || die "no temporary folder"
  child=""
  # The supervisor removes the folder when it ends, also after this script
  # was killed outright.
  quit() {
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
    end_servers "$private"
    exit "$1"
  }
  trap 'quit 143' TERM
  trap 'quit 130' INT
  trap 'quit 129' HUP
  launch "$private" $$ "${server[@]}" || exit 1
  # In the background, so that a signal to this script is handled at once.
  ( run_with "$private"; exec "$@" ) &
  child=$!
  wait "$child"
  status=$?
  child=""
  quit "$status"
}

case "$command" in
  supervise)
    supervise "$@"
    ;;
  start)
    fixture_state
    if [ -e "$state/supervisor" ] && kill -0 "$(cat "$state/supervisor")" 2>/dev/null; then
      die "servers of $name already run for this CTest run ($state)"
    fi
    rm -rf "$state"
    launch "$state" "$owner" "${server[@]}" 2>&1 || exit 1
    echo "x11-server: $name on $(cat "$state/ready")"
    ;;
  exec)
    fixture_state
    if [ -s "$state/ready" ]; then
      run_with "$state"
      exec "$@"
    fi
    echo "x11-server: no $name servers set up for this run; starting private ones" >&2
    private_run "$@"
    ;;
  stop)
    fixture_state
    end_servers "$state"
    echo "x11-server: $name ended"
    ;;
  run)
    private_run "$@"
    ;;
  *)
    die "usage: x11-server.sh run|start|exec|stop [options] [-- COMMAND...]"
    ;;
esac
