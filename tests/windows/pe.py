#!/usr/bin/python3
"""What a Windows loader and Explorer read from a PE file: the DLLs it
imports, the load configuration's DependentLoadFlags, its resources (the
version strings and the manifest) and whether it carries a certificate."""

import struct

DATA_IMPORT, DATA_RESOURCE, DATA_SECURITY, DATA_LOAD_CONFIG = 1, 2, 4, 10
RT_VERSION, RT_MANIFEST = 16, 24
# IMAGE_LOAD_CONFIG_DIRECTORY64: Size at 0, DependentLoadFlags (WORD) at 0x4E.
DEPENDENT_LOAD_FLAGS = 0x4E


class PE:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, self.characteristics = \
            struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ (64-bit) file")
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
        count = struct.unpack_from("<I", data, optional + 108)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * i)
                            for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("latin-1"), vaddr,
                                  max(vsize, rsize), raddr, rsize))

    def offset(self, rva):
        for _, vaddr, size, raddr, rsize in self.sections:
            if vaddr <= rva < vaddr + size:
                if rva - vaddr >= rsize:
                    raise ValueError(f"RVA {rva:#x} lies in a section's zero fill")
                return raddr + rva - vaddr
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def _cstring(self, offset):
        return self.data[offset:self.data.index(b"\0", offset)].decode("latin-1")

    def imports(self):
        """{DLL name: [function names or ordinals]} of the import table."""
        rva, _ = self.directory(DATA_IMPORT)
        found = {}
        if not rva:
            return found
        entry = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<5I", self.data, entry)
            if not any((lookup, name, thunks)):
                return found
            functions = []
            at = self.offset(lookup or thunks)
            while True:
                item = struct.unpack_from("<Q", self.data, at)[0]
                if not item:
                    break
                if item & (1 << 63):
                    functions.append(item & 0xFFFF)
                else:
                    functions.append(self._cstring(self.offset(item & 0x7FFFFFFF) + 2))
                at += 8
            found[self._cstring(self.offset(name))] = functions
            entry += 20

    def load_config(self):
        """(directory size, the structure's own Size, DependentLoadFlags), or None."""
        rva, size = self.directory(DATA_LOAD_CONFIG)
        if not rva:
            return None
        start = self.offset(rva)
        own_size = struct.unpack_from("<I", self.data, start)[0]
        flags = None
        if own_size >= DEPENDENT_LOAD_FLAGS + 2:
            flags = struct.unpack_from("<H", self.data, start + DEPENDENT_LOAD_FLAGS)[0]
        return size, own_size, flags

    def certificate_size(self):
        """The size of the attribute certificate table (the Authenticode signature)."""
        return self.directory(DATA_SECURITY)[1]

    def resources(self):
        """{(type, name, language): bytes} for every resource; ids as ints,
        names as strings."""
        rva, _ = self.directory(DATA_RESOURCE)
        found = {}
        if not rva:
            return found
        base = self.offset(rva)

        def entries(table):
            named, ids = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        for kind, level1 in entries(0):
            for name, level2 in entries(level1 & 0x7FFFFFFF):
                for language, leaf in entries(level2 & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found[(kind, name, language)] = self.data[start:start + size]
        return found

    def resource(self, kind):
        """The data of the resources of one type."""
        return [data for (k, _, _), data in sorted(self.resources().items(),
                                                   key=lambda item: str(item[0]))
                if k == kind]


def version_strings(block):
    """{name: value} of every StringFileInfo table in a VS_VERSIONINFO block."""
    strings = {}

    def walk(offset, end, depth):
        while offset + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                return
            key_start = offset + 6
            key_end = key_start
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[key_start:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            if depth == 3 and kind == 1:
                raw = block[value_start:value_start + 2 * value_length]
                strings[key] = raw.decode("utf-16-le").rstrip("\0")
                children = value_start + 2 * value_length
            else:
                children = value_start + (value_length if kind == 0 else 2 * value_length)
            children = (children + 3) & ~3
            walk(children, offset + length, depth + 1)
            offset = (offset + length + 3) & ~3

    walk(0, len(block), 0)
    return strings


def read(path):
    with open(path, "rb") as f:
        return PE(f.read())
