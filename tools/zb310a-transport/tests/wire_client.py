#!/usr/bin/env python3
"""A client of the transport written from the wire format alone.

Starts `zb310a-transport serve` on loopback and talks to it with plain
sockets, struct and zlib: every package it sends is built here byte by byte,
and every reply is compared with the bytes the wire format prescribes.

Usage: wire_client.py PATH-TO-zb310a-transport
"""

import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import zlib

# Head: mark 0x7D, packageFlag, randomFlag, metaDataEncoding,
# metaDataTotalSize, metaDataCurrentSize, payloadDataEncoding,
# payloadDataTotalSize, payloadDataCurrentSize; packed little-endian.
HEAD = struct.Struct("<bbibiibii")
assert HEAD.size == 24

DATA_TRANSPORT, DATA_REQUEST, FILE_DATA_TRANSPORT, FILE_DATA_REQUEST = 1, 2, 3, 4
PLAIN, COMPRESSED = 1, 2


def head(flag, random_flag, meta_total=-1, meta_current=-1, payload_total=-1, payload_current=-1,
         meta_encoding=PLAIN, payload_encoding=PLAIN):
    return HEAD.pack(0x7D, flag, random_flag, meta_encoding, meta_total, meta_current,
                     payload_encoding, payload_total, payload_current)


def compact(obj):
    return json.dumps(obj, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode()


def meta(action, append, **extra):
    obj = {"targetActionFlag": action, "appendData": append}
    obj.update(extra)
    return compact(obj)


def payload_package(random_flag, payload, action="", append=None):
    """One whole payload package, plain."""
    append = append or {}
    m = meta(action, append) if (action or append) else b""
    mt = len(m) if m else -1
    pt = len(payload) if payload else -1
    return head(DATA_TRANSPORT, random_flag, mt, mt, pt, pt) + m + payload


def qcompress(data):
    return struct.pack(">I", len(data)) + zlib.compress(data, 4)


class Peer:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=15)
        self.buffer = b""

    def send(self, data):
        self.sock.sendall(data)

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise AssertionError("connection closed by the server")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def package(self):
        """The next package as (raw bytes, head fields, metadata, payload)."""
        raw_head = self._read(24)
        fields = HEAD.unpack(raw_head)
        mark, flag, random_flag, menc, mtotal, mcurrent, penc, ptotal, pcurrent = fields
        assert mark == 0x7D, "bad head mark %r" % raw_head
        m = self._read(mcurrent) if mcurrent > 0 else b""
        p = self._read(pcurrent) if pcurrent > 0 else b""
        return raw_head + m + p, fields, m, p

    def close(self):
        self.sock.close()


FAILURES = []


def check(name, condition, detail=""):
    if condition:
        print("PASS", name)
    else:
        print("FAIL", name, detail)
        FAILURES.append(name)


def main():
    tool = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zb310a-wire-")
    inbox = os.path.join(work, "inbox")
    log = open(os.path.join(work, "serve.log"), "w")
    server = subprocess.Popen([tool, "serve", "--port", "0", "--bind", "127.0.0.1", "--dir", inbox],
                              stdout=subprocess.PIPE, stderr=log, text=True)
    try:
        line = server.stdout.readline().strip()
        prefix = "zb310a-transport: listening on 127.0.0.1:"
        check("listening line", line.startswith(prefix), line)
        port = int(line[len(prefix):])
        run(port, inbox, work)
    finally:
        server.terminate()
        server.wait(timeout=10)
        log.close()
    if FAILURES:
        with open(os.path.join(work, "serve.log")) as f:
            sys.stdout.write(f.read()[-4000:])
        print("%d failed: %s (kept %s)" % (len(FAILURES), ", ".join(FAILURES), work))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


def run(port, inbox, work):
    peer = Peer(port)

    # 1. A payload with action and appendData: the reply repeats payload and
    # appendData under our randomFlag, with an empty action.
    peer.send(payload_package(7, b"hello", "echo", {"k": "v"}))
    raw, *_ = peer.package()
    expected_meta = meta("", {"k": "v"})
    expected = head(DATA_TRANSPORT, 7, len(expected_meta), len(expected_meta), 5, 5) + expected_meta + b"hello"
    check("echo reply byte for byte", raw == expected, raw.hex())

    # 2. Garbage before a package is skipped.
    peer.send(b"\x00\x7d\x01garbage" + payload_package(8, b"after garbage"))
    raw, *_ = peer.package()
    check("garbage skipped", raw == head(DATA_TRANSPORT, 8, -1, -1, 13, 13) + b"after garbage", raw.hex())

    # 3. A compressed payload (qCompress layout) is answered plainly.
    data = b"compress me " * 5000
    block = qcompress(data)
    peer.send(head(DATA_TRANSPORT, 9, -1, -1, len(data), len(block), payload_encoding=COMPRESSED) + block)
    raw, *_ = peer.package()
    check("compressed payload", raw == head(DATA_TRANSPORT, 9, -1, -1, len(data), len(data)) + data)

    # 4. Our payload in three fragments: each later one only after the
    # server's DataRequest for our randomFlag.
    data = bytes(range(256)) * 12  # 3072 bytes
    m = meta("echo", {})
    pieces = [data[0:1024], data[1024:2048], data[2048:]]
    peer.send(head(DATA_TRANSPORT, 10, len(m), len(m), len(data), 1024) + m + pieces[0])
    for piece in pieces[1:]:
        raw, *_ = peer.package()
        check("data request", raw == head(DATA_REQUEST, 10), raw.hex())
        peer.send(head(DATA_TRANSPORT, 10, len(m), 0, len(data), len(piece)) + piece)
    raw, *_ = peer.package()
    check("fragmented payload echoed", raw == head(DATA_TRANSPORT, 10, -1, -1, len(data), len(data)) + data, raw[:24].hex())

    # 5. A large payload in one package is answered in 1 MiB fragments, each
    # after our DataRequest.
    data = os.urandom(2 * 1048576 + 1000)
    peer.send(payload_package(11, data))
    joined = b""
    offsets = []
    while len(joined) < len(data):
        if joined:
            peer.send(head(DATA_REQUEST, 11))
        raw, fields, m, p = peer.package()
        offsets.append(len(joined))
        expected_head = head(DATA_TRANSPORT, 11, -1, -1, len(data), len(p))
        check("reply fragment head at %d" % len(joined), raw[:24] == expected_head, raw[:24].hex())
        joined += p
    check("large reply joined", joined == data and offsets == [0, 1048576, 2097152], str(offsets))

    # 6. A file in fragments; the server asks for each next one with a
    # FileDataRequest and answers at the end.
    content = os.urandom(2500)
    send_file(peer, 12, "wire.bin", content, 1000)
    raw, *_ = peer.package()
    answer = compact({"fileName": "wire.bin", "fileSize": 2500})
    check("file answer byte for byte", raw == head(DATA_TRANSPORT, 12, -1, -1, len(answer), len(answer)) + answer, raw.hex())
    path = os.path.join(inbox, "wire.bin")
    check("file content", os.path.exists(path) and open(path, "rb").read() == content)

    # 7. A file name that tries to leave the folder keeps only its last part.
    send_file(peer, 13, "../escape.bin", b"x" * 10, 1000)
    raw, *_ = peer.package()
    answer = compact({"fileName": "escape.bin", "fileSize": 10})
    check("escaping name answered", raw == head(DATA_TRANSPORT, 13, -1, -1, len(answer), len(answer)) + answer, raw.hex())
    check("escaping name stays inside", os.path.exists(os.path.join(inbox, "escape.bin"))
          and not os.path.exists(os.path.join(work, "escape.bin")))

    # 8. Requests for fragments that do not exist are ignored; the
    # connection keeps working.
    peer.send(head(DATA_REQUEST, 424242) + head(FILE_DATA_REQUEST, 424243))
    peer.send(payload_package(14, b"still here"))
    raw, *_ = peer.package()
    check("alive after bogus requests", raw == head(DATA_TRANSPORT, 14, -1, -1, 10, 10) + b"still here", raw.hex())

    # 9. A forged compressed length (4 GiB - 1 declared for 100 bytes) is
    # dropped; the next package still gets its answer.
    block = struct.pack(">I", 0xFFFFFFFF) + zlib.compress(b"a" * 100, 4)
    peer.send(head(DATA_TRANSPORT, 15, -1, -1, 100, len(block), payload_encoding=COMPRESSED) + block)
    peer.send(payload_package(16, b"next"))
    raw, *_ = peer.package()
    check("forged length dropped", raw == head(DATA_TRANSPORT, 16, -1, -1, 4, 4) + b"next", raw.hex())

    peer.close()


def send_file(peer, random_flag, name, content, fragment):
    first = content[:fragment]
    m = meta("sendFile", {}, fileName=name, fileSize=len(content), filePermissions=0x6644,
             fileCreatedTime=1700000000000, fileLastReadTime=1700000000000, fileLastModifiedTime=1700000000000)
    peer.send(head(FILE_DATA_TRANSPORT, random_flag, len(m), len(m), len(first), len(first)) + m + first)
    offset = len(first)
    while offset < len(content):
        raw, *_ = peer.package()
        check("file data request for %s at %d" % (name, offset), raw == head(FILE_DATA_REQUEST, random_flag), raw.hex())
        piece = content[offset:offset + fragment]
        m = meta("", {})
        peer.send(head(FILE_DATA_TRANSPORT, random_flag, len(m), len(m), len(piece), len(piece)) + m + piece)
        offset += len(piece)


if __name__ == "__main__":
    sys.exit(main())
