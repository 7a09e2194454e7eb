#!/usr/bin/env python3
"""Writes the seed inputs of the transport fuzzer into corpus/.

Each seed is a byte stream a peer could send: packages built from the wire
format (24-byte little-endian head, compact JSON metadata, payload). The
connection under fuzzing has sent a payload of three fragments under
randomFlag 1 and a file of five fragments under randomFlag 2.
"""

import json
import os
import struct
import zlib

HEAD = struct.Struct("<bbibiibii")
PEER = 1000000005


def head(flag, rf, mt=-1, mc=-1, pt=-1, pc=-1, me=1, pe=1):
    return HEAD.pack(0x7D, flag, rf, me, mt, mc, pe, pt, pc)


def meta(action="", append=None, **extra):
    obj = {"targetActionFlag": action, "appendData": append or {}}
    obj.update(extra)
    return json.dumps(obj, sort_keys=True, separators=(",", ":")).encode()


def payload(rf, data, action="act"):
    m = meta(action)
    return head(1, rf, len(m), len(m), len(data), len(data)) + m + data


def fragments(rf, data, size):
    m = meta("act")
    out = b""
    for offset in range(0, len(data), size):
        piece = data[offset:offset + size]
        mc = len(m) if offset == 0 else 0
        out += head(1, rf, len(m), mc, len(data), len(piece)) + (m if offset == 0 else b"") + piece
    return out


def file_fragment(rf, name, size, piece, first):
    m = meta("sendFile", fileName=name, fileSize=size, filePermissions=0x6644) if first else meta()
    return head(3, rf, len(m), len(m), len(piece), len(piece)) + m + piece


def qcompress(data):
    return struct.pack(">I", len(data)) + zlib.compress(data, 4)


SEEDS = {
    "payload": payload(PEER, b"hello"),
    "payload-fragments": fragments(PEER, bytes(range(256)) * 10, 1000),
    "data-requests-for-own-payload": head(2, 1) * 3,
    "file-requests-for-own-file": head(4, 2) * 5,
    "file-from-peer": file_fragment(PEER, "a.txt", 12, b"hello ", True) + file_fragment(PEER, "", 12, b"world!", False),
    "file-name-escape": file_fragment(PEER, "../x.txt", 3, b"abc", True),
    "reply-to-own-payload": payload(1, b"reply", ""),
    "file-reply-to-own-file": file_fragment(2, "r.bin", 4, b"rply", True),
    "compressed-payload": head(1, PEER, -1, -1, 3000, len(qcompress(b"z" * 3000)), pe=2) + qcompress(b"z" * 3000),
    "forged-compressed-length": head(1, PEER, -1, -1, 100, len(qcompress(b"q" * 100)), pe=2)
        + struct.pack(">I", 0x7FFFFFFF) + qcompress(b"q" * 100)[4:],
    "garbage-then-payload": b"\x00\x7d\x7d\x01\xff" + payload(PEER, b"x"),
    "mismatched-fragments": fragments(PEER, b"a" * 3000, 1000)[:1100] + fragments(PEER + 1, b"b" * 3000, 1000),
    "empty-request-heads": head(2, PEER) + head(4, PEER),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)
    print("wrote %d seeds to %s" % (len(SEEDS), folder))
