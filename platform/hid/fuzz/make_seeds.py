#!/usr/bin/env python3
"""Writes the seed inputs of the report-descriptor fuzzer into corpus/.

Each seed is a report descriptor as a device could send it: the usual shapes
(boot mouse and keyboard, a wheel mouse with numbered reports, the receiver's
vendor collections, a feature report), the item kinds the parser treats
specially (long items, Push/Pop, usage ranges, 4-byte usages, nested
collections) and a few descriptors it must refuse.
"""

import os


def item(tag, *data):
    """A short item: tag is the prefix with the size bits clear."""
    size = {0: 0, 1: 1, 2: 2, 4: 3}[len(data)]
    return bytes([tag | size, *data])


def page(p):
    return item(0x04, p) if p < 0x100 else item(0x04, p & 0xFF, p >> 8)


def usage(u):
    return item(0x08, u) if u < 0x100 else item(0x08, u & 0xFF, u >> 8)


def usage_range(lo, hi):
    return item(0x18, lo) + item(0x28, hi)


def logical(lo, hi):
    def enc(tag, v):
        if -0x80 <= v < 0x80:
            return item(tag, v & 0xFF)
        return item(tag, v & 0xFF, (v >> 8) & 0xFF)
    return enc(0x14, lo) + enc(0x24, hi)


def report(size, count):
    return item(0x74, size) + item(0x94, count)


def report_id(i):
    return item(0x84, i)


def collection(kind, body):
    return item(0xA0, kind) + body + bytes([0xC0])


INPUT_VAR, INPUT_CONST, INPUT_ARRAY, INPUT_REL = item(0x80, 0x02), item(0x80, 0x01), item(0x80, 0x00), item(0x80, 0x06)
OUTPUT_VAR = item(0x90, 0x02)
FEATURE_VAR = item(0xB0, 0x02)

buttons = page(0x09) + usage_range(1, 3) + logical(0, 1) + report(1, 3) + INPUT_VAR + report(5, 1) + INPUT_CONST
boot_mouse = page(0x01) + usage(0x02) + collection(1, usage(0x01) + collection(0,
    buttons + page(0x01) + usage(0x30) + usage(0x31) + logical(-127, 127) + report(8, 2) + INPUT_REL))

wheel_mouse = page(0x01) + usage(0x02) + collection(1, report_id(2) + usage(0x01) + collection(0,
    page(0x09) + usage_range(1, 5) + logical(0, 1) + report(1, 5) + INPUT_VAR + report(3, 1) + INPUT_CONST
    + page(0x01) + usage(0x30) + usage(0x31) + logical(-32767, 32767) + report(16, 2) + INPUT_REL
    + usage(0x38) + logical(-127, 127) + report(8, 1) + INPUT_REL
    + page(0x0C) + item(0x08, 0x38, 0x02) + report(8, 1) + INPUT_REL))

keyboard = page(0x01) + usage(0x06) + collection(1,
    page(0x07) + usage_range(0xE0, 0xE7) + logical(0, 1) + report(1, 8) + INPUT_VAR
    + report(8, 1) + INPUT_CONST
    + page(0x08) + usage_range(1, 5) + report(1, 5) + OUTPUT_VAR + report(3, 1) + item(0x90, 0x01)
    + page(0x07) + usage_range(0, 0x65) + logical(0, 0x65) + report(8, 6) + INPUT_ARRAY)

# The receiver's second interface: consumer and system control, the 32-byte
# command channel (input and output) and the 7-byte interrupt report 9.
receiver = (page(0x0C) + usage(0x01) + collection(1, report_id(3) + logical(0, 0x7FFF)
                + item(0x18, 0x00) + item(0x28, 0xFF, 0x7F) + report(16, 1) + INPUT_ARRAY)
            + page(0x01) + usage(0x80) + collection(1, report_id(4) + logical(1, 3) + usage_range(0x81, 0x83)
                + report(8, 1) + INPUT_ARRAY)
            + page(0xFF00) + usage(0x0E) + collection(1, report_id(0xBA) + logical(0, 255) + report(8, 32)
                + usage(0x01) + INPUT_VAR + usage(0x02) + OUTPUT_VAR)
            + page(0xFF01) + usage(0x00) + collection(1, report_id(9) + logical(0, 255) + report(8, 7)
                + usage(0x01) + INPUT_VAR))

feature = page(0xFF00) + usage(0x01) + collection(1,
    report_id(1) + usage(0x10) + logical(0, 255) + report(8, 4) + FEATURE_VAR
    + report_id(2) + usage(0x11) + usage(0x12) + report(16, 3) + FEATURE_VAR)

nested = page(0x01) + usage(0x02) + collection(1, collection(2, collection(0, collection(3,
    buttons))))

four_byte_usages = item(0x08, 0x02, 0x00, 0x01, 0x00) + collection(1,
    item(0x18, 0x01, 0x00, 0x09, 0x00) + item(0x28, 0x03, 0x00, 0x09, 0x00) + logical(0, 1) + report(1, 3) + INPUT_VAR)

push_pop = page(0xFF00) + usage(0x01) + collection(1, report(8, 1) + usage(0x01) + INPUT_VAR
    + bytes([0xA4]) + report(16, 1) + usage(0x02) + INPUT_VAR + bytes([0xB4]) + usage(0x03) + INPUT_VAR)

long_item = bytes([0xFE, 0x03, 0x10, 0xAA, 0xBB, 0xCC]) + boot_mouse

SEEDS = {
    "boot-mouse": boot_mouse,
    "wheel-mouse-numbered": wheel_mouse,
    "boot-keyboard-leds": keyboard,
    "receiver-vendor-collections": receiver,
    "vendor-feature-reports": feature,
    "nested-collections": nested,
    "four-byte-usages": four_byte_usages,
    "push-pop": push_pop,
    "long-item": long_item,
    "two-interfaces-in-one": boot_mouse + receiver,
    # Refused, each for its own reason.
    "refused-cut-off": wheel_mouse[:-5],
    "refused-pop-without-push": bytes([0xB4]) + boot_mouse,
    "refused-report-id-0": page(0x01) + usage(0x02) + collection(1, report_id(0)),
    "refused-main-outside-collection": report(8, 1) + INPUT_VAR,
    "refused-huge-report": page(0xFF00) + usage(0x01) + collection(1,
        report(8, 1) + item(0x94, 0xFF, 0xFF) + usage(0x01) + INPUT_VAR),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)
    print("wrote %d seeds to %s" % (len(SEEDS), folder))
