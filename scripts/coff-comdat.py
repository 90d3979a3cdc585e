#!/usr/bin/python3
"""Turns the sections GCC gives each function and datum of the Windows
objects in static libraries (-ffunction-sections -fdata-sections: .text$name,
.rdata$name, .data$name, .bss$name) into COMDAT sections, with each
function's .pdata$name and .xdata$name associated to its code. The plain
.text, .rdata, .data and .bss of an object (string literals, assembler
code) become COMDAT too, with its plain .pdata and .xdata associated to
its .text.

GCC does not mark those sections COMDAT, and a COFF linker drops only COMDAT
sections that nothing reaches, so without this --gc-sections keeps every
function of every object the link takes. Nothing is moved or renumbered:
each converted section gets a local COMDAT symbol appended to the symbol
table, and the first local symbol of the section that carries an auxiliary
record (the linker reads that one as the section's definition, a static
function's included) says "no duplicates". Objects that are already COMDAT,
or other machines', stay as they are. Each library's index is made again.

usage: coff-comdat.py LIBRARY.a...
"""

import os
import struct
import subprocess
import sys

COMDAT = 0x1000
SELECT_NODUPLICATES = 1
SELECT_ASSOCIATIVE = 5
STATIC = 3
PREFIXES = (b".text$", b".rdata$", b".data$", b".bss$")
PLAIN = (b".text", b".rdata", b".data", b".bss")
UNWIND = (b".pdata$", b".xdata$")
PLAIN_UNWIND = (b".pdata", b".xdata")
BASE64 = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
BIGOBJ_CLASS = bytes.fromhex("c7a1bad1eebaa94baf20faf66aa4dcb8")


def convert(data):
    """The object with its sections made COMDAT, or None to keep it as it is."""
    if data[:4] == b"\0\0\xff\xff" and struct.unpack_from("<H", data, 4)[0] >= 2 \
            and data[12:28] == BIGOBJ_CLASS:
        big = True
        nsec, symtab, nsym = struct.unpack_from("<III", data, 44)
        sec_table = 56
        symsize = 20
    else:
        big = False
        machine, nsec, _, symtab, nsym, opt, _ = struct.unpack_from("<HHIIIHH", data, 0)
        if machine != 0x8664:
            return None
        sec_table = 20 + opt
        symsize = 18
    strings_at = symtab + symsize * nsym
    strings = data[strings_at:]

    def section_name(i):
        raw = data[sec_table + 40 * i:sec_table + 40 * i + 8]
        if raw[:2] == b"//":
            offset = 0
            for c in raw[2:].rstrip(b"\0"):
                offset = offset * 64 + BASE64.index(c)
        elif raw[:1] == b"/":
            offset = int(raw[1:].rstrip(b"\0"))
        else:
            return raw.rstrip(b"\0")
        return strings[offset:strings.index(b"\0", offset)]

    def symbol_name(at):
        if data[at:at + 4] == b"\0\0\0\0":
            offset, = struct.unpack_from("<I", data, at + 4)
            return strings[offset:strings.index(b"\0", offset)]
        return data[at:at + 8].rstrip(b"\0")

    names = [section_name(i) for i in range(nsec)]
    flags = [struct.unpack_from("<I", data, sec_table + 40 * i + 36)[0] for i in range(nsec)]
    # The section symbol (and its aux record) of each section, by number.
    aux_of = {}
    first_aux = {}
    index = 0
    while index < nsym:
        at = symtab + symsize * index
        if big:
            number, = struct.unpack_from("<i", data, at + 12)
            cls, naux = data[at + 18], data[at + 19]
        else:
            number, = struct.unpack_from("<h", data, at + 12)
            cls, naux = data[at + 16], data[at + 17]
        value, = struct.unpack_from("<I", data, at + 8)
        if cls == STATIC and naux >= 1 and number > 0:
            # A linker reads the aux record of the first local symbol with
            # one as the section's definition, a static function's included.
            first_aux.setdefault(number, at + symsize)
            if naux == 1 and value == 0 and number not in aux_of \
                    and symbol_name(at) == names[number - 1]:
                aux_of[number] = at + symsize
        index += 1 + naux

    by_name = {name: i + 1 for i, name in enumerate(names)}
    leaders = []
    out = bytearray(data)
    for i, name in enumerate(names):
        number = i + 1
        if flags[i] & COMDAT or number not in aux_of:
            continue
        aux = aux_of[number]
        if name in PLAIN or name.startswith(PREFIXES) and not name.endswith(b"$"):
            struct.pack_into("<I", out, sec_table + 40 * i + 36, flags[i] | COMDAT)
            out[aux + 14] = SELECT_NODUPLICATES
            out[first_aux[number] + 14] = SELECT_NODUPLICATES
            leaders.append(number)
        elif name.startswith(UNWIND) or name in PLAIN_UNWIND:
            parent = by_name.get(b".text" + name[6:])
            if parent is None or flags[parent - 1] & COMDAT or parent not in aux_of \
                    or first_aux[number] != aux:
                continue
            struct.pack_into("<I", out, sec_table + 40 * i + 36, flags[i] | COMDAT)
            struct.pack_into("<H", out, aux + 12, parent & 0xFFFF)
            out[aux + 14] = SELECT_ASSOCIATIVE
            if big:
                struct.pack_into("<H", out, aux + 16, parent >> 16)
    if not leaders:
        return None
    symbols = bytearray()
    for number in leaders:
        name = b".L%x" % number
        if big:
            symbols += struct.pack("<8sIiHBB", name, 0, number, 0, STATIC, 0)
        else:
            symbols += struct.pack("<8sIhHBB", name, 0, number, 0, STATIC, 0)
    if big:
        struct.pack_into("<I", out, 52, nsym + len(leaders))
    else:
        struct.pack_into("<I", out, 12, nsym + len(leaders))
    return bytes(out[:strings_at]) + bytes(symbols) + bytes(strings)


def members(data):
    if data[:8] != b"!<arch>\n":
        raise SystemExit("not an archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        yield header, data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)


def rewrite(path):
    with open(path, "rb") as f:
        data = f.read()
    out = bytearray(b"!<arch>\n")
    changed = 0
    for header, body in members(data):
        name = header[:16].rstrip()
        if name == b"/":
            continue  # the index: ranlib makes it again
        if name != b"//":
            new = convert(body)
            if new is not None:
                body = new
                changed += 1
        out += header[:48] + b"%-10d" % len(body) + header[58:60] + body
        if len(body) & 1:
            out += b"\n"
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(out)
    subprocess.run([os.environ.get("RANLIB", "x86_64-w64-mingw32-ranlib"), tmp], check=True,
                   stderr=subprocess.DEVNULL)
    os.replace(tmp, path)
    return changed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        rewrite(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
