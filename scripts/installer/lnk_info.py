#!/usr/bin/env python3
"""Prints a Windows shortcut's (.lnk) working folder ("Start in"), for the installer's test."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
    sys.exit(f"{sys.argv[1]}: not a shortcut")
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x01:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", data, at)[0]
if flags & 0x02:  # HasLinkInfo
    at += struct.unpack_from("<I", data, at)[0]
unicode = bool(flags & 0x80)
# StringData in this order, each present when its flag is set.
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
    if not flags & bit:
        continue
    count = struct.unpack_from("<H", data, at)[0]
    at += 2
    size = count * (2 if unicode else 1)
    text = data[at:at + size].decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
    at += size
    if name == "workdir":
        print(text)
        sys.exit(0)
sys.exit(f"{sys.argv[1]}: no working folder")
