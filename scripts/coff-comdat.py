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
or other machines', stay as they are. Each library's index is made again
($RANLIB, else x86_64-w64-mingw32-ranlib).

It prints how many sections it made COMDAT in each library, and fails on a
library in which it made none (every library it is given is built with a
section per function, so none means the objects are not what it reads), and
when the index cannot be made.

usage: coff-comdat.py LIBRARY.a...
       coff-comdat.py --code    its own code, without comments or docstrings
                                (what the toolchain's cache key takes of it)
"""

import ast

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
INTENDED_WARNING = "does not match section name"
BIGOBJ_CLASS = bytes.fromhex("c7a1bad1eebaa94baf20faf66aa4dcb8")


def convert(data):
    """The object with its sections made COMDAT and how many sections were
    made so, or (None, 0) to keep it as it is."""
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
            return None, 0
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
    converted = 0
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
            converted += 1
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
            converted += 1
    if not leaders:
        return None, 0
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
    return bytes(out[:strings_at]) + bytes(symbols) + bytes(strings), converted


class Failure(Exception):
    pass


def members(data):
    if data[:8] != b"!<arch>\n":
        raise Failure("not an archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        yield header, data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)


def rewrite(path):
    """Rewrites the library at path; the number of sections made COMDAT."""
    with open(path, "rb") as f:
        data = f.read()
    out = bytearray(b"!<arch>\n")
    converted = 0
    for header, body in members(data):
        name = header[:16].rstrip()
        if name == b"/":
            continue  # the index: ranlib makes it again
        if name != b"//":
            new, count = convert(body)
            if new is not None:
                body = new
                converted += count
        out += header[:48] + b"%-10d" % len(body) + header[58:60] + body
        if len(body) & 1:
            out += b"\n"
    if not converted:
        raise Failure("no section made COMDAT")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(out)
    ranlib = os.environ.get("RANLIB", "x86_64-w64-mingw32-ranlib")
    made = subprocess.run([ranlib, tmp], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        os.remove(tmp)
        raise Failure(f"{ranlib} failed ({made.returncode}): {made.stdout.strip()}")
    # binutils' ranlib warns of every section whose first symbol is a static
    # function's rather than the section's own name: that is the definition
    # this rewrite gives such a section (see above). Those are counted;
    # anything else it says is passed on.
    intended = [line for line in made.stdout.splitlines() if INTENDED_WARNING in line]
    other = [line for line in made.stdout.splitlines() if INTENDED_WARNING not in line]
    if other:
        sys.stderr.write("\n".join(other) + "\n")
    if intended:
        print(f"coff-comdat.py: {path}: {len(intended)} sections named by a static function's "
              f"symbol (ranlib: '{INTENDED_WARNING}')", file=sys.stderr)
    os.replace(tmp, path)
    return converted


def code():
    """This file's code: its syntax tree without the docstrings."""
    with open(__file__, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    for node in ast.walk(tree):
        body = getattr(node, "body", None)
        if isinstance(body, list) and body and isinstance(body[0], ast.Expr) \
                and isinstance(body[0].value, ast.Constant) and isinstance(body[0].value.value, str):
            node.body = body[1:] or [ast.Pass()]
    return ast.dump(tree)


def main(argv):
    if argv[1:] == ["--code"]:
        print(code())
        return 0
    if len(argv) < 2:
        sys.exit(__doc__)
    failed = 0
    for path in argv[1:]:
        try:
            print(f"coff-comdat.py: {path}: {rewrite(path)} sections made COMDAT")
        except Failure as e:
            print(f"coff-comdat.py: {path}: {e}", file=sys.stderr)
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
