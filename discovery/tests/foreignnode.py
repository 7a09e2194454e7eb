#!/usr/bin/env python3
"""A LAN discovery node written from the datagram format alone (Python 3
standard library only), used to check that the library talks to another
implementation. It runs inside a test host of tests/netns/netns-run.sh.

    foreignnode.py --address 10.210.0.12 [--netmask 255.255.255.0]
                   [--group 228.12.23.34] [--port 12345] [--duty-mark TEXT] [--seconds N]

It answers a first sighting that asks for feedback with one feedback datagram
(to the group and to the asker's matching address), and prints one JSON line
per thing it does or hears:
    {"event": "ready", "nodeMarkSummary": ...}
    {"event": "received", "via": "unicast" | "shared", "from": ip, "datagram": {...} | null}
    {"event": "sent", "kind": "online" | "feedback" | "offline" | "raw", "to": [ip, ...], "dataPackageIndex": n}
"via" is "unicast" for datagrams sent to --address itself, "shared" for group and broadcast ones.

Commands on stdin, one per line:
    online            announce (group and broadcast)
    offline           say goodbye (group and broadcast)
    index N           the next datagram carries dataPackageIndex N
    resend            send the last datagram again, unchanged, to the group
    appendData JSON   the appendData of the next datagrams
    raw TEXT          send TEXT as it stands to the group
    rawhex HEX        send these bytes to the group
    quit
"""

import argparse
import hashlib
import ipaddress
import json
import os
import select
import socket
import struct
import sys
import time

# Longest UDP payload over IPv4; nothing bigger can arrive.
MAX_DATAGRAM = 65507


def emit(**fields):
    sys.stdout.write(json.dumps(fields, sort_keys=True) + "\n")
    sys.stdout.flush()


class Node:
    def __init__(self, args):
        self.address = args.address
        self.network = ipaddress.IPv4Network(f"{args.address}/{args.netmask}", strict=False)
        self.group = args.group
        self.port = args.port
        self.duty_mark = args.duty_mark
        self.summary = hashlib.md5(f"foreign:{os.getpid()}:{time.time()}".encode()).hexdigest()
        self.index = 0
        self.append_data = None
        self.last = None
        self.seen = set()

        # Group and broadcast datagrams arrive on a socket bound to every
        # address; datagrams sent to our own address on one bound to it alone.
        self.shared = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.shared.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.shared.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.shared.bind(("", self.port))
        membership = struct.pack("4s4s", socket.inet_aton(self.group), socket.inet_aton(self.address))
        self.shared.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
        self.shared.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(self.address))
        self.unicast = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.unicast.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.unicast.bind((self.address, self.port))

    def datagram(self, kind):
        self.index += 1
        return json.dumps({
            "appendData": self.append_data,
            "dataPackageIndex": self.index,
            "dutyMark": self.duty_mark,
            "ipList": [self.address],
            "nodeMarkSummary": self.summary,
            "requestFeedback": kind == "online",
            "requestOffline": kind == "offline",
        }, separators=(",", ":")).encode()

    def send(self, kind, data, targets):
        for target in targets:
            self.shared.sendto(data, (target, self.port))
        self.last = data
        emit(event="sent", kind=kind, to=targets, dataPackageIndex=self.index)

    def match_address(self, ip_list):
        for ip in ip_list:
            try:
                if ipaddress.IPv4Address(ip) in self.network or ip == "127.0.0.1":
                    return ip
            except ValueError:
                continue
        return None

    def receive(self, sock, via):
        data, sender = sock.recvfrom(MAX_DATAGRAM)
        try:
            datagram = json.loads(data.decode())
        except (UnicodeDecodeError, ValueError):
            datagram = None
        emit(event="received", via=via, **{"from": sender[0]}, datagram=datagram)
        if not isinstance(datagram, dict):
            return
        summary = datagram.get("nodeMarkSummary")
        if not isinstance(summary, str) or not summary or summary == self.summary:
            return
        if datagram.get("requestOffline") is True:
            self.seen.discard(summary)
            return
        if summary in self.seen:
            return
        self.seen.add(summary)
        if datagram.get("requestFeedback") is True:
            targets = [self.group]
            ip_list = datagram.get("ipList")
            match = self.match_address(ip_list if isinstance(ip_list, list) else [])
            if match:
                targets.append(match)
            self.send("feedback", self.datagram("feedback"), targets)

    def command(self, line):
        name, _, argument = line.strip().partition(" ")
        if name == "online":
            self.send("online", self.datagram("online"), [self.group, "255.255.255.255"])
        elif name == "offline":
            self.send("offline", self.datagram("offline"), [self.group, "255.255.255.255"])
        elif name == "index":
            self.index = int(argument) - 1
        elif name == "resend" and self.last is not None:
            self.send("raw", self.last, [self.group])
        elif name == "appendData":
            self.append_data = json.loads(argument)
        elif name == "raw":
            self.send("raw", argument.encode(), [self.group])
        elif name == "rawhex":
            self.send("raw", bytes.fromhex(argument), [self.group])
        elif name == "quit":
            return False
        elif name:
            emit(event="error", text=f"unknown command {name}")
        return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", required=True)
    parser.add_argument("--netmask", default="255.255.255.0")
    parser.add_argument("--group", default="228.12.23.34")
    parser.add_argument("--port", type=int, default=12345)
    parser.add_argument("--duty-mark", default="foreign")
    # Bounded like every test program: it ends by itself.
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()

    node = Node(args)
    emit(event="ready", nodeMarkSummary=node.summary, address=node.address)
    deadline = time.monotonic() + args.seconds
    stdin_open = True
    pending = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        readable = [node.shared, node.unicast] + ([sys.stdin] if stdin_open else [])
        ready, _, _ = select.select(readable, [], [], min(left, 0.5))
        if node.unicast in ready:
            node.receive(node.unicast, "unicast")
        if node.shared in ready:
            node.receive(node.shared, "shared")
        if sys.stdin in ready:
            chunk = os.read(sys.stdin.fileno(), 65536)
            if not chunk:
                stdin_open = False
                continue
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if not node.command(line.decode()):
                    return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
