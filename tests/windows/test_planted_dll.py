#!/usr/bin/python3
"""A DLL planted in a program's folder under a system DLL's name, under Wine
told to prefer such native DLLs, as Windows does with one in the Downloads
folder beside a downloaded program.

The probe built plain imports VERSION.dll and loads msimg32.dll at run
time: both planted copies run, so the plant works. The probe built with the
program's DLL search rules (dll_search.cpp) must not load the planted
msimg32.dll at run time. Its planted version.dll, an import, is kept out by
the load configuration's DependentLoadFlags on Windows; Wine 8 ignores that
field, so what it does there is reported, not judged (test_pe.py checks the
field itself).

usage: test_planted_dll.py PLANTED.dll PLAIN_PROBE.exe RESTRICTED_PROBE.exe
"""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import wine  # noqa: E402

PLANTED = ("version", "msimg32")


class PlantedDllTest:
    def __init__(self, desktop, checks, planted, plain, restricted):
        self.d = desktop
        self.c = checks
        self.planted = planted
        self.probes = (("plain", plain), ("restricted", restricted))

    def loaded(self, probe, folder):
        """Runs the probe from a folder holding the planted DLLs and returns
        the names of those that ran."""
        d = self.d
        os.makedirs(folder)
        for name in PLANTED:
            shutil.copy(self.planted, os.path.join(folder, name + ".dll"))
        exe = os.path.join(folder, "probe.exe")
        shutil.copy(probe, exe)
        program = d.launch(exe, log_name=os.path.basename(folder) + ".log",
                           extra_env={"WINEDLLOVERRIDES": wine.DLL_OVERRIDES + ";" +
                                      ",".join(PLANTED) + "=n,b"})
        self.c.equal(program.wait_exit(2 * h.EVENTUALLY), 0,
                     f"the {os.path.basename(folder)} probe ends with 0")
        print(f"     {program.log().strip()}", flush=True)
        # The DLL names its marker as it was loaded: VERSION.dll as imported.
        markers = {f.lower() for f in os.listdir(folder)}
        return {name for name in PLANTED if name + ".loaded" in markers}

    def run(self, _binary=None):
        c = self.c
        downloads = os.path.join(self.d.home, "Downloads")
        found = {kind: self.loaded(probe, os.path.join(downloads, kind))
                 for kind, probe in self.probes}
        c.equal(found["plain"], set(PLANTED),
                "without the rules both planted DLLs run: Wine takes them from the folder")
        c.check("msimg32" not in found["restricted"],
                "with the rules the planted msimg32.dll is not loaded at run time")
        if "version" in found["restricted"]:
            print("NOTE this Wine ignores DependentLoadFlags: the planted version.dll, an "
                  "import, ran in the restricted probe too", flush=True)
        else:
            print("NOTE this Wine honours DependentLoadFlags: the planted version.dll "
                  "stayed out", flush=True)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    planted, plain, restricted = (os.path.abspath(a) for a in sys.argv[1:4])
    return wine.run_wine_test(
        "test_planted_dll", "wine-planted-dll",
        lambda desktop, checks, shots: PlantedDllTest(desktop, checks, planted, plain,
                                                      restricted), None)


if __name__ == "__main__":
    sys.exit(main())
