#!/bin/bash
# shared-mouse.sh SIM HID: computer A serves the mouse (its receiver in slot 0),
# computer B joins it with its own receiver (slot 1); the program's switch
# command through A's receiver must put the mouse on B's slot, seen from B.
# The simulators talk over file-system local sockets, which work across
# network namespaces (abstract ones would not).
set -u
sim=$1
hid=$2
read -r hostA hostB _ <<<"$ZB310A_NETNS_HOSTS"
work=$(mktemp -d /tmp/zb310a-shared-mouse.XXXXXX)
tag="zb310a-e2e-$$"
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work" "/tmp/$tag-a" "/tmp/$tag-a.hid" "/tmp/$tag-b" "/tmp/$tag-b.hid" "/tmp/$tag-mouse"
}
trap finish EXIT

# Waits (at most 10 s) for a line in a log.
wait_for() {
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "not seen in $1: $2" >&2
  cat "$1" >&2
  return 1
}

ip netns exec "$hostA" "$sim" serve --name "$tag-a" --rf 0x11111111 --share-mouse "$tag-mouse" \
  </dev/null >"$work/a.log" 2>&1 &
pids+=($!)
wait_for "$work/a.log" "listening on" || exit 1
ip netns exec "$hostB" "$sim" serve --name "$tag-b" --rf 0x22222222 --join-mouse "$tag-mouse" \
  </dev/null >"$work/b.log" 2>&1 &
pids+=($!)
wait_for "$work/b.log" "listening on" || exit 1

ip netns exec "$hostA" "$sim" --name "$tag-a" slot 1 0x22222222 >/dev/null || exit 1
# B sees the pairing of its receiver into slot 1 through the shared mouse.
for _ in $(seq 50); do
  ip netns exec "$hostB" "$sim" --name "$tag-b" status | grep -q "slots 11111111 22222222" && break
  sleep 0.1
done
ip netns exec "$hostB" "$sim" --name "$tag-b" status | grep -q "mouse: slot 0 " || { echo "mouse not on slot 0 at B" >&2; exit 1; }

# The program's switch command (FDeviceControl::switchDevice) through A's receiver.
ip netns exec "$hostA" env QT_QPA_PLATFORM=offscreen "$hid" --sim-name "$tag-a" switch 1 100 200 >"$work/switch.log" 2>&1 \
  || { cat "$work/switch.log" >&2; exit 1; }
for _ in $(seq 50); do
  ip netns exec "$hostB" "$sim" --name "$tag-b" status | grep -q "mouse: slot 1 " && { echo "mouse arrived at B"; exit 0; }
  sleep 0.1
done
echo "the mouse did not arrive on B's slot" >&2
ip netns exec "$hostB" "$sim" --name "$tag-b" status >&2
exit 1
