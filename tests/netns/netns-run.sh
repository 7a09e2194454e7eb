#!/usr/bin/env bash
# Runs a command against a private test network of hosts made of Linux network
# namespaces, and always removes that network again.
#
#   netns-run.sh [--hosts N] [--lonely M] [--subnet A.B.C] [--timeout S] [--each] -- COMMAND [ARG...]
#
# --hosts N     N hosts (namespaces) on one private Ethernet: each has eth0 with
#               address A.B.C.11, A.B.C.12, ... /24 on a bridge that lives in a
#               namespace of its own, and a default route on eth0 so multicast
#               and broadcast reach the other hosts. Nothing is connected to
#               this machine's own interfaces: no datagram ever leaves the
#               test network. (default 2)
# --lonely M    M more hosts that have nothing but loopback. (default 0)
# --subnet      first three octets of the host addresses (default 10.210.0);
#               every run has its own namespaces, so parallel runs may share it.
# --timeout S   COMMAND is killed after S seconds (default 60).
# --each        run COMMAND in every host at once (bridged ones first, then the
#               lonely ones) instead of once here; the exit status is the first
#               non-zero one. Each copy gets ZB310A_NETNS_INDEX (1...),
#               ZB310A_NETNS_NAME and ZB310A_NETNS_ADDRESS (empty for lonely hosts).
#
# Without --each COMMAND runs once, in the caller's namespace, with
#   ZB310A_NETNS_HOSTS      namespace names of the bridged hosts, space separated
#   ZB310A_NETNS_ADDRESSES  their eth0 addresses, in the same order
#   ZB310A_NETNS_LONELY     namespace names of the lonely hosts
# and starts programs in a host with `ip netns exec NAME PROGRAM...`.
#
# Names are unique per run (zb310a-net-<pid>-<random>-...), so tests can run in
# parallel. On exit, whatever way it comes, every process still inside the
# run's namespaces is killed and the namespaces are deleted. Namespaces left
# behind by a run that was killed outright (SIGKILL) are removed by the next run.
#
# Needs root. Exits 77 (the "skipped" code of CTest and automake) with a message
# on stderr when it is not root or network namespaces are unavailable.
set -uo pipefail

hosts=2
lonely=0
subnet=10.210.0
timeout_s=60
each=0
while [ $# -gt 0 ]; do
  case "$1" in
    --hosts) hosts="$2"; shift 2 ;;
    --lonely) lonely="$2"; shift 2 ;;
    --subnet) subnet="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --each) each=1; shift ;;
    --) shift; break ;;
    *) echo "netns-run: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "netns-run: no command given" >&2
  exit 2
fi
# Host numbers become the last octet (11...) and interface names: keep them small.
if ! [[ "$hosts" =~ ^[0-9]+$ && "$lonely" =~ ^[0-9]+$ && "$timeout_s" =~ ^[0-9]+$ ]] \
   || [ "$hosts" -gt 200 ] || [ "$lonely" -gt 200 ] || [ "$timeout_s" -lt 1 ]; then
  echo "netns-run: --hosts and --lonely must be 0 to 200, --timeout at least 1" >&2
  exit 2
fi
if ! [[ "$subnet" =~ ^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$ ]]; then
  echo "netns-run: --subnet must look like 10.210.0" >&2
  exit 2
fi

skip() {
  echo "SKIP: $* - network-namespace tests need root and 'ip netns' (run them as root, e.g. sudo ctest -L netns)" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "not running as root"
command -v ip >/dev/null 2>&1 || skip "the ip command (iproute2) is missing"

prefix="zb310a-net-$$-$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')"
namespaces=()

remove_namespace() {
  local ns="$1" pids
  pids=$(ip netns pids "$ns" 2>/dev/null)
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
  fi
  ip netns del "$ns" 2>/dev/null
}

cleanup() {
  local ns
  for ns in "${namespaces[@]}"; do
    remove_namespace "$ns"
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Leftovers of runs that were killed before they could clean up.
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^zb310a-net-[0-9]+-' ); do
  owner=${ns#zb310a-net-}
  owner=${owner%%-*}
  if ! kill -0 "$owner" 2>/dev/null; then
    remove_namespace "$ns"
  fi
done

add_namespace() {
  ip netns add "$1" || skip "cannot create network namespace $1"
  namespaces+=("$1")
  ip -n "$1" link set lo up || exit 1
}

host_names=()
host_addresses=()
lonely_names=()

if [ "$hosts" -gt 0 ]; then
  switch="$prefix-sw"
  add_namespace "$switch"
  ip -n "$switch" link add br0 type bridge || exit 1
  # Forward every multicast datagram to every port, without waiting for the
  # bridge to learn group members.
  ip -n "$switch" link set br0 type bridge mcast_snooping 0 || exit 1
  ip -n "$switch" link set br0 up || exit 1
  for i in $(seq 1 "$hosts"); do
    ns="$prefix-h$i"
    address="$subnet.$((10 + i))"
    add_namespace "$ns"
    ip -n "$switch" link add "p$i" type veth peer name eth0 netns "$ns" || exit 1
    ip -n "$switch" link set "p$i" master br0 || exit 1
    ip -n "$switch" link set "p$i" up || exit 1
    ip -n "$ns" addr add "$address/24" dev eth0 || exit 1
    ip -n "$ns" link set eth0 up || exit 1
    ip -n "$ns" route add default dev eth0 || exit 1
    host_names+=("$ns")
    host_addresses+=("$address")
  done
fi
for i in $(seq 1 "$lonely"); do
  ns="$prefix-l$i"
  add_namespace "$ns"
  lonely_names+=("$ns")
done

export ZB310A_NETNS_HOSTS="${host_names[*]}"
export ZB310A_NETNS_ADDRESSES="${host_addresses[*]}"
export ZB310A_NETNS_LONELY="${lonely_names[*]}"

if [ "$each" -eq 0 ]; then
  timeout --kill-after=5 "$timeout_s" "$@"
  exit $?
fi

pids=()
index=0
for ns in "${host_names[@]}" "${lonely_names[@]}"; do
  index=$((index + 1))
  address=""
  [ "$index" -le "${#host_addresses[@]}" ] && address="${host_addresses[$((index - 1))]}"
  ZB310A_NETNS_INDEX="$index" ZB310A_NETNS_NAME="$ns" ZB310A_NETNS_ADDRESS="$address" \
    timeout --kill-after=5 "$timeout_s" ip netns exec "$ns" "$@" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid"
  rc=$?
  [ "$status" -eq 0 ] && status=$rc
done
exit "$status"
