#!/usr/bin/env python3
"""Floods the discovery group with online datagrams of made-up nodes, each
with a node mark of its own (well-formed: 32 lowercase hex digits), the way a
hostile host on the LAN could. Runs inside a test host of
tests/netns/netns-run.sh only: it sends to the multicast group from --address.

    floodnodes.py --address 10.210.0.12 [--count 40000] [--rate 2000]
                  [--group 228.12.23.34] [--port 12345]

Prints {"event": "start", ...} before the first datagram and
{"event": "done", "sent": N, "seconds": S} after the last.
"""

import argparse
import json
import socket
import sys
import time


def emit(**fields):
    sys.stdout.write(json.dumps(fields, sort_keys=True) + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", required=True)
    parser.add_argument("--count", type=int, default=40000)
    parser.add_argument("--rate", type=int, default=2000, help="datagrams per second")
    parser.add_argument("--group", default="228.12.23.34")
    parser.add_argument("--port", type=int, default=12345)
    args = parser.parse_args()
    if not 0 < args.count <= 1000000 or not 0 < args.rate <= 1000000:
        parser.error("--count and --rate must be 1 to 1000000")

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(args.address))

    # Sent in slices of 10 ms, each catching up with the schedule.
    start = time.monotonic()
    emit(event="start", time=int(time.time() * 1000))
    sent = 0
    while sent < args.count:
        due = min(args.count, int((time.monotonic() - start) * args.rate) + 1)
        while sent < due:
            datagram = json.dumps({
                "appendData": None,
                "dataPackageIndex": 1,
                "dutyMark": "flood",
                "ipList": [args.address],
                "nodeMarkSummary": "%032x" % (0xf100d000000 + sent),
                "requestFeedback": True,
                "requestOffline": False,
            }, separators=(",", ":")).encode()
            try:
                sock.sendto(datagram, (args.group, args.port))
            except OSError:
                pass  # a full send queue: the datagram is lost, as on a LAN
            sent += 1
        time.sleep(0.01)
    emit(event="done", sent=sent, seconds=round(time.monotonic() - start, 3), time=int(time.time() * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
