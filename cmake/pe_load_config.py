#!/usr/bin/python3
"""Points a linked PE32+ file's load configuration directory at its
_load_config_used structure.

GNU ld 2.40 for MinGW-w64 leaves that directory empty even when the symbol
is there (later versions fill it), so Windows would never read the
structure. The structure is found by the symbol table, or in a stripped
file by its contents; the directory's size is the structure's own Size
field, as the loader expects.

usage: pe_load_config.py FILE
"""

import struct
import sys

LOAD_CONFIG = 10
SYMBOL = b"_load_config_used"
# sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64) in MinGW-w64's headers.
STRUCTURE_SIZE = 112
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


def headers(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("not a PE file")
    sections, _, symbols, count, optional_size = struct.unpack_from("<HIIIH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise SystemExit("not a PE32+ file")
    table = optional + optional_size
    section_list = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]
    return optional, section_list, symbols, count


def from_symbols(data, sections, symbols, count):
    """The RVA of _load_config_used from the COFF symbol table, or None."""
    if not symbols or not count:
        return None
    strings = symbols + 18 * count
    index = 0
    while index < count:
        raw, value, section, _, _, aux = struct.unpack_from("<8sIhHBB", data, symbols + 18 * index)
        if raw[:4] == b"\0\0\0\0":
            start = strings + struct.unpack_from("<I", raw, 4)[0]
            name = data[start:data.index(b"\0", start)]
        else:
            name = raw.rstrip(b"\0")
        if name == SYMBOL and section > 0:
            return sections[section - 1][2] + value
        index += 1 + aux
    return None


def from_contents(data, sections, pattern):
    """The RVA of the one place in the file's sections holding the structure."""
    found = []
    for _, vsize, vaddr, rsize, raddr in sections:
        body = data[raddr:raddr + min(vsize, rsize)]
        at = body.find(pattern)
        while at >= 0:
            if at % 8 == 0:
                found.append(vaddr + at)
            at = body.find(pattern, at + 1)
    return found[0] if len(found) == 1 else None


def offset_of(sections, rva):
    for _, vsize, vaddr, rsize, raddr in sections:
        if vaddr <= rva < vaddr + min(vsize, rsize):
            return raddr + rva - vaddr
    raise SystemExit(f"RVA {rva:#x} is in no section")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    optional, sections, symbols, count = headers(data)
    entry = optional + 112 + 8 * LOAD_CONFIG
    if struct.unpack_from("<I", data, optional + 108)[0] <= LOAD_CONFIG:
        raise SystemExit("the file has no load configuration directory entry")
    rva = from_symbols(data, sections, symbols, count)
    if rva is None:
        # A file linked with -s: the structure as dll_search.cpp defines it.
        pattern = bytearray(STRUCTURE_SIZE)
        struct.pack_into("<I", pattern, 0, STRUCTURE_SIZE)
        struct.pack_into("<H", pattern, 0x4E, LOAD_LIBRARY_SEARCH_SYSTEM32)
        rva = from_contents(data, sections, bytes(pattern))
    if rva is None:
        raise SystemExit(f"{path}: no {SYMBOL.decode()} symbol, and not one copy of the structure")
    size = struct.unpack_from("<I", data, offset_of(sections, rva))[0]
    current = struct.unpack_from("<II", data, entry)
    if current == (rva, size):
        return 0
    if current != (0, 0):
        raise SystemExit(f"{path}: load configuration already at {current}, "
                         f"{SYMBOL.decode()} at {(rva, size)}")
    struct.pack_into("<II", data, entry, rva, size)
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
