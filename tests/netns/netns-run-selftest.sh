#!/usr/bin/env bash
# Checks the test network of netns-run.sh itself: the layout of its hosts, and
# that nothing of a run is left behind, whether its command ends, fails, or
# runs into the time limit. Exits 77 (skipped) when not root.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
run="$here/netns-run.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: not running as root - network-namespace tests need root" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Layout: bridged hosts have lo and eth0 with their address and a default
# route on eth0; lonely hosts have nothing but loopback.
bash "$run" --hosts 2 --lonely 1 --subnet 10.211.5 --each --timeout 20 -- bash -c \
  'ip -br -4 addr show | awk "{print \$1, \$3}" | sort > "$0/$ZB310A_NETNS_INDEX.addr";
   ip route show default > "$0/$ZB310A_NETNS_INDEX.route";
   echo "$ZB310A_NETNS_ADDRESS" > "$0/$ZB310A_NETNS_INDEX.env"' "$work"
[ $? -eq 0 ] || fail "--each run failed"
[ "$(sed 's/@if[0-9]*//' "$work/1.addr" 2>/dev/null)" = $'eth0 10.211.5.11/24\nlo 127.0.0.1/8' ] \
  || fail "host 1 addresses: $(cat "$work/1.addr" 2>/dev/null)"
[ "$(sed 's/@if[0-9]*//' "$work/2.addr" 2>/dev/null)" = $'eth0 10.211.5.12/24\nlo 127.0.0.1/8' ] \
  || fail "host 2 addresses: $(cat "$work/2.addr" 2>/dev/null)"
grep -q "^default dev eth0" "$work/1.route" 2>/dev/null || fail "host 1 has no default route on eth0"
[ "$(cat "$work/3.addr" 2>/dev/null)" = "lo 127.0.0.1/8" ] || fail "lonely host: $(cat "$work/3.addr" 2>/dev/null)"
[ -s "$work/3.route" ] && fail "lonely host has a default route"
[ "$(cat "$work/2.env" 2>/dev/null)" = "10.211.5.12" ] || fail "ZB310A_NETNS_ADDRESS of host 2"

# Bridged hosts reach each other: a datagram from host 1 to a closed port of
# host 2 shows up in host 2's "NoPorts" count.
noports() { ip netns exec "$1" awk '/^Udp:/ { n++; if (n == 2) print $3 }' /proc/net/snmp; }
export -f noports
bash "$run" --hosts 2 --timeout 20 -- bash -c \
  'set -- $ZB310A_NETNS_HOSTS;
   before=$(noports "$2");
   ip netns exec "$1" bash -c "echo hello > /dev/udp/10.210.0.12/9";
   sleep 0.3;
   [ "$(noports "$2")" -gt "$before" ]' \
  || fail "host 1 cannot reach host 2"

# Removed after a normal end, with the processes left running inside.
bash "$run" --hosts 2 --lonely 1 --timeout 20 -- bash -c \
  'echo $ZB310A_NETNS_HOSTS $ZB310A_NETNS_LONELY > "$0/names";
   set -- $ZB310A_NETNS_HOSTS;
   ip netns exec "$1" sleep 300 & echo $! > "$0/pid"; sleep 0.2' "$work"
for ns in $(cat "$work/names"); do
  ip netns list | awk '{print $1}' | grep -qx "$ns" && fail "$ns left behind after a normal end"
done
# (a killed process whose parent is gone may linger as a zombie until reaped)
state=$(awk '{print $3}' "/proc/$(cat "$work/pid")/stat" 2>/dev/null)
[ -n "$state" ] && [ "$state" != Z ] && fail "process inside a host survived the run ($state)"

# Removed after a failing command, with its exit status passed on.
bash "$run" --hosts 1 --timeout 20 -- bash -c 'echo $ZB310A_NETNS_HOSTS > "$0/names"; exit 3' "$work"
rc=$?
[ "$rc" -eq 3 ] || fail "exit status $rc instead of 3"
ip netns list | awk '{print $1}' | grep -qx "$(cat "$work/names")" && fail "namespace left behind after a failure"

# Removed after the time limit, which ends the command.
start=$(date +%s)
bash "$run" --hosts 1 --timeout 1 -- bash -c 'echo $ZB310A_NETNS_HOSTS > "$0/names"; exec sleep 300' "$work"
rc=$?
[ "$rc" -eq 124 ] || fail "exit status $rc after the time limit instead of 124"
[ $(( $(date +%s) - start )) -le 10 ] || fail "the time limit did not end the command"
ip netns list | awk '{print $1}' | grep -qx "$(cat "$work/names")" && fail "namespace left behind after the time limit"

# Two runs at once get their own names.
bash "$run" --hosts 1 --timeout 20 -- bash -c 'echo $ZB310A_NETNS_HOSTS > "$0/a"; sleep 1' "$work" &
bash "$run" --hosts 1 --timeout 20 -- bash -c 'echo $ZB310A_NETNS_HOSTS > "$0/b"; sleep 1' "$work"
wait
[ -s "$work/a" ] && [ -s "$work/b" ] && [ "$(cat "$work/a")" != "$(cat "$work/b")" ] || fail "parallel runs share names"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "netns-run self-test passed"
