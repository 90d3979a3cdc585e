#!/usr/bin/python3
"""What cpack's files need so that two builds give the same bytes, and a
signature removed gives the file back (cmake/ReproduciblePackage.cmake):

  reproducible_package.py pe FILE    pad a PE file to 8 bytes and set its checksum
  reproducible_package.py deb FILE   ar member modes of a .deb to 0644
  reproducible_package.py touch EPOCH FILE...   files' times to EPOCH

osslsigncode pads a file to 8 bytes before it appends the signature, and
sets the checksum; `osslsigncode remove-signature` keeps the padding and sets
the checksum again. A file that has both already comes back byte for byte.
"""

import os
import struct
import sys


def pe_checksum(data, field):
    """The PE checksum: 16-bit words summed with the carry folded in, the
    checksum field itself left out, plus the file's length."""
    if len(data) % 2:
        data += b"\0"
    total = 0
    skip = field // 2
    for i, (word,) in enumerate(struct.iter_unpack("<H", data)):
        if i not in (skip, skip + 1):
            total += word
            total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def normalize_pe(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:2] != b"MZ":
        sys.exit(f"{path} is not a PE file")
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        sys.exit(f"{path} has no PE header")
    if struct.unpack_from("<II", data, header + 24 + 112 + 8 * 4) != (0, 0):
        sys.exit(f"{path} is signed already")
    data += b"\0" * (-len(data) % 8)
    field = header + 24 + 64  # CheckSum in the optional header
    struct.pack_into("<I", data, field, pe_checksum(bytes(data[:len(data)]), field))
    with open(path, "wb") as f:
        f.write(data)


def normalize_deb(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:8] != b"!<arch>\n":
        sys.exit(f"{path} is not an ar archive")
    at = 8
    while at + 60 <= len(data):
        data[at + 40:at + 48] = b"100644".ljust(8)
        at += 60 + int(data[at + 48:at + 58]) + (int(data[at + 48:at + 58]) & 1)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "touch":
        epoch = int(sys.argv[2])
        for path in sys.argv[3:]:
            os.utime(path, (epoch, epoch), follow_symlinks=False)
        return
    if len(sys.argv) != 3 or sys.argv[1] not in ("pe", "deb"):
        sys.exit(__doc__)
    (normalize_pe if sys.argv[1] == "pe" else normalize_deb)(sys.argv[2])


if __name__ == "__main__":
    main()
