#!/usr/bin/python3
"""scripts/coff-comdat.py on a small library of two objects the cross
compiler makes here, read back section by section.

  test_coff_comdat.py REWRITER CXX AR RANLIB NM

plain.o is built without a section per function: a plain .text with its
.pdata and .xdata, a .rdata (a string literal), and an inline function that
GCC already puts in COMDAT sections of its own. split.o is built as the
toolchain's libraries are (-ffunction-sections -fdata-sections): a function's
.text$name with its unwind data, and data in .data$name. After the rewrite
every section must carry what the table below says; and the rewriter must
fail, leaving the library as it was, on a library in which it has nothing to
convert and when ranlib fails.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

PLAIN = r"""
extern "C" void sink(const char *);
__attribute__((noinline)) inline int twice(int v) { return v * 2; }
int plain(int v) { sink("a literal of .rdata"); return twice(v) + 1; }
"""
SPLIT = r"""
extern "C" void sink(const char *);
int counter = 3;
int zeros[4];
int own(int v) { sink("split literal"); return v + counter + zeros[v & 3]; }
"""

LNK_COMDAT = 0x1000
NODUPLICATES, ANY, ASSOCIATIVE = 1, 2, 5

# Per object, per section: (COMDAT, selection, the section it goes with).
# None as the selection: not COMDAT. GCC's own COMDAT sections (the inline
# function's) keep what GCC gave them.
EXPECTED = {
    "plain.o": {
        ".text": (True, NODUPLICATES, None),
        ".data": (True, NODUPLICATES, None),
        ".bss": (True, NODUPLICATES, None),
        ".rdata": (True, NODUPLICATES, None),
        ".xdata": (True, ASSOCIATIVE, ".text"),
        ".pdata": (True, ASSOCIATIVE, ".text"),
        ".text$_Z5twicei": (True, ANY, None),
        ".xdata$_Z5twicei": (True, ANY, None),
        ".pdata$_Z5twicei": (True, ANY, None),
        ".rdata$zzz": (True, NODUPLICATES, None),
    },
    "split.o": {
        ".text": (True, NODUPLICATES, None),
        ".data": (True, NODUPLICATES, None),
        ".bss": (True, NODUPLICATES, None),
        ".rdata": (True, NODUPLICATES, None),
        ".text$_Z3owni": (True, NODUPLICATES, None),
        ".xdata$_Z3owni": (True, ASSOCIATIVE, ".text$_Z3owni"),
        ".pdata$_Z3owni": (True, ASSOCIATIVE, ".text$_Z3owni"),
        ".data$counter": (True, NODUPLICATES, None),
        ".data$zeros": (True, NODUPLICATES, None),
        ".rdata$zzz": (True, NODUPLICATES, None),
    },
}


def sections(data):
    """{name: (COMDAT flag, selection or None, associated section's name)}
    of a plain (not big) x86-64 COFF object, from its section table and the
    auxiliary record of each section's own symbol."""
    machine, nsec, _, symtab, nsym, opt, _ = struct.unpack_from("<HHIIIHH", data, 0)
    assert machine == 0x8664, hex(machine)
    strings = data[symtab + 18 * nsym:]

    def text_at(offset):
        return strings[offset:strings.index(b"\0", offset)].decode()

    names, flags = [], []
    for i in range(nsec):
        at = 20 + opt + 40 * i
        raw = data[at:at + 8]
        names.append(text_at(int(raw[1:].rstrip(b"\0"))) if raw[:1] == b"/"
                      else raw.rstrip(b"\0").decode())
        flags.append(struct.unpack_from("<I", data, at + 36)[0])
    found = {}
    index = 0
    while index < nsym:
        at = symtab + 18 * index
        raw = data[at:at + 8]
        name = text_at(struct.unpack_from("<I", data, at + 4)[0]) if raw[:4] == b"\0\0\0\0" \
            else raw.rstrip(b"\0").decode()
        number, = struct.unpack_from("<h", data, at + 12)
        cls, naux = data[at + 16], data[at + 17]
        if cls == 3 and naux == 1 and number > 0 and name == names[number - 1] \
                and name not in found:
            aux = at + 18
            comdat = bool(flags[number - 1] & LNK_COMDAT)
            selection = data[aux + 14] if comdat else None
            partner, = struct.unpack_from("<H", data, aux + 12)
            found[name] = (comdat, selection,
                           names[partner - 1] if selection == ASSOCIATIVE else None)
        index += 1 + naux
    return found


def members(library, folder):
    """The objects of the library, extracted into folder: {name: bytes}."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([AR, "x", os.path.abspath(library)], cwd=folder, check=True)
    return {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}


def rewrite(library, **env):
    return subprocess.run([sys.executable, REWRITER, library], capture_output=True, text=True,
                          env={**os.environ, "RANLIB": RANLIB, **env})


def main(argv):
    global AR, RANLIB, REWRITER
    REWRITER, cxx, AR, RANLIB, nm = argv[1:6]
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    work = tempfile.mkdtemp(prefix="coff-comdat-")
    try:
        for name, source, extra in (("plain", PLAIN, []),
                                    ("split", SPLIT, ["-ffunction-sections", "-fdata-sections"])):
            with open(os.path.join(work, name + ".cpp"), "w") as f:
                f.write(source)
            subprocess.run([cxx, "-O1", *extra, "-c", name + ".cpp", "-o", name + ".o"],
                           cwd=work, check=True)
        library = os.path.join(work, "libfixture.a")
        subprocess.run([AR, "qc", library, "plain.o", "split.o"], cwd=work, check=True)
        subprocess.run([RANLIB, library], check=True)

        # The fixture is what the table assumes before the rewrite: only
        # GCC's own COMDAT sections are COMDAT.
        before = members(library, os.path.join(work, "before"))
        for obj, table in EXPECTED.items():
            got = sections(before[obj])
            check(set(got) == set(table), f"{obj}: the compiler made the sections the table names "
                                          f"(got {sorted(got)})")
            plain = sorted(n for n, (comdat, _, _) in got.items() if comdat != n.endswith("twicei"))
            check(not plain, f"{obj}: before the rewrite only the inline function is COMDAT "
                             f"(also {plain})")

        done = rewrite(library)
        converted = sum(1 for table in EXPECTED.values() for n, row in table.items()
                        if not n.endswith("twicei"))
        check(done.returncode == 0 and f"{converted} sections made COMDAT" in done.stdout,
              f"the rewrite succeeds and counts {converted} sections: {done.stdout.strip()} "
              f"{done.stderr.strip()}")
        after = members(library, os.path.join(work, "after"))
        for obj, table in EXPECTED.items():
            got = sections(after[obj])
            for name, want in sorted(table.items()):
                check(got.get(name) == want, f"{obj} {name}: {want}, got {got.get(name)}")
            leaders = sum(1 for n, (_, selection, _) in table.items()
                          if selection == NODUPLICATES)
            added = struct.unpack_from("<I", after[obj], 12)[0] \
                - struct.unpack_from("<I", before[obj], 12)[0]
            check(added == leaders, f"{obj}: a symbol added for each of its {leaders} sections "
                                    f"made COMDAT on their own (added {added})")
        index = subprocess.run([nm, "--print-armap", library], capture_output=True, text=True)
        check("_Z5plaini in plain.o" in index.stdout and "_Z3owni in split.o" in index.stdout,
              "the library's index is made again and names the functions")

        # Errors: nothing left to convert, and ranlib failing. Either leaves
        # the library as it was.
        for title, env, message in (
                ("a library already rewritten", {}, "no section made COMDAT"),
                ("ranlib failing", {"RANLIB": "false"}, "false failed"),
        ):
            target = os.path.join(work, "again.a")
            source = library if env == {} else os.path.join(work, "fresh.a")
            if env:
                subprocess.run([AR, "qc", source, "plain.o", "split.o"], cwd=work, check=True)
            shutil.copy(source, target)
            kept = open(target, "rb").read()
            failed = rewrite(target, **env)
            check(failed.returncode != 0 and message in failed.stderr,
                  f"{title}: fails saying '{message}' (exit {failed.returncode}, "
                  f"{failed.stderr.strip()!r})")
            check(open(target, "rb").read() == kept and not os.path.exists(target + ".tmp"),
                  f"{title}: the library is left as it was")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
