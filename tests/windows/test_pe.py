#!/usr/bin/python3
"""What Windows reads from lumaqi.exe itself, in the build's file and in the
packaged (stripped) one: every import a DLL of the system, the load
configuration holding the imports' search to System32, the run-time search
restricted too, the manifest (asInvoker, Windows 10/11, per-monitor DPI
awareness v2) and the version resource naming the product in Chinese; the
installer's own version resource, and the execution level that the
installer's and the uninstaller's manifests ask for (asInvoker). Then the step that points the load
configuration directory at its structure, on files it has to mend.

usage: test_pe.py LUMAQI_EXE PACKAGE_DIR PACKAGE_NAME PE_LOAD_CONFIG_PY VERSION
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import pe  # noqa: E402

PRODUCT = "Lumaqi高效学习法"
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
# DLLs that every Windows 10/11 has in System32 and that the program may
# import; a DLL not listed here would have to lie beside the program.
SYSTEM_DLLS = {
    "advapi32.dll", "authz.dll", "comdlg32.dll", "d3d11.dll", "d3d9.dll", "dwmapi.dll",
    "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "netapi32.dll", "ole32.dll", "oleaut32.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll",
    "wtsapi32.dll", "api-ms-win-core-synch-l1-2-0.dll", "api-ms-win-core-winrt-l1-1-0.dll",
    "api-ms-win-core-winrt-string-l1-1-0.dll",
}
ASM = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def check_program(c, label, image, version):
    c.equal(image.subsystem, 2, f"{label}: a GUI program")
    imports = image.imports()
    foreign = sorted(name for name in imports if name.lower() not in SYSTEM_DLLS)
    c.equal(foreign, [], f"{label}: every import is a DLL of the system")
    c.check("SetDefaultDllDirectories" in imports.get("KERNEL32.dll", []),
            f"{label}: restricts its own run-time DLL search")
    config = image.load_config()
    c.check(config is not None, f"{label}: has a load configuration")
    if config:
        size, own_size, flags = config
        c.equal(size, own_size, f"{label}: the load configuration's directory has its size")
        c.equal(flags, LOAD_LIBRARY_SEARCH_SYSTEM32,
                f"{label}: DependentLoadFlags holds the imports' search to System32")

    manifests = image.resource(pe.RT_MANIFEST)
    c.equal(len(manifests), 1, f"{label}: carries one manifest")
    names = [key[1] for key in image.resources() if key[0] == pe.RT_MANIFEST]
    c.equal(names, [1], f"{label}: the manifest is the process's own (resource 1)")
    if manifests:
        root = ElementTree.fromstring(manifests[0])
        level = root.find(f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/"
                          f"{ASM3}requestedExecutionLevel")
        c.equal(level is not None and level.get("level"), "asInvoker",
                f"{label}: runs as the user who starts it")
        systems = [e.get("Id") for e in root.iter(f"{COMPATIBILITY}supportedOS")]
        c.equal(systems, [WINDOWS_10], f"{label}: declares Windows 10 and 11")
        settings = root.find(f"{ASM3}application/{ASM3}windowsSettings")
        awareness = settings.findtext(f"{SETTINGS_2016}dpiAwareness") if settings else None
        aware = settings.findtext(f"{SETTINGS_2005}dpiAware") if settings else None
        c.equal((awareness, aware), ("PerMonitorV2", "true/pm"),
                f"{label}: per-monitor DPI aware (v2), as Qt makes it")

    versions = image.resource(pe.RT_VERSION)
    c.equal(len(versions), 1, f"{label}: carries one version resource")
    if versions:
        strings = pe.version_strings(versions[0])
        c.equal((strings.get("FileDescription"), strings.get("ProductName")),
                (PRODUCT, PRODUCT), f"{label}: the description and product name are {PRODUCT}")
        c.equal(strings.get("FileVersion"), version, f"{label}: the version is {version}")


def execution_level(image):
    """The requestedExecutionLevel of the process's own manifest, or None."""
    manifests = [data for (kind, name, _), data in image.resources().items()
                 if kind == pe.RT_MANIFEST and name == 1]
    if len(manifests) != 1:
        return None
    level = ElementTree.fromstring(manifests[0]).find(
        f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/"
        f"{ASM3}requestedExecutionLevel")
    return level.get("level") if level is not None else None


def check_installer(c, path, uninstaller, version):
    image = pe.read(path)
    # No administrator prompt before the first page, nor on removing a copy
    # installed for oneself.
    c.equal(execution_level(image), "asInvoker", "the installer runs as the user who starts it")
    c.equal(execution_level(pe.read(uninstaller)), "asInvoker",
            "the uninstaller runs as the user who starts it")
    c.equal(image.machine, 0x8664, "the installer is a 64-bit program")
    versions = image.resource(pe.RT_VERSION)
    strings = pe.version_strings(versions[0]) if versions else {}
    c.equal((strings.get("ProductName"), strings.get("ProductVersion")), (PRODUCT, version),
            "the installer names the product and version")
    c.equal(strings.get("FileDescription"), f"{PRODUCT} 安装程序",
            "the installer describes itself as the product's installer")


def directory_entry(data):
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    return optional + 112 + 8 * pe.DATA_LOAD_CONFIG


def without_directory(data):
    data = bytearray(data)
    struct.pack_into("<II", data, directory_entry(data), 0, 0)
    return data


def elsewhere(data):
    data = bytearray(data)
    struct.pack_into("<II", data, directory_entry(data), 0x1000, 0x70)
    return data


def check_mending(c, program, script, folder):
    """pe_load_config.py on copies of the program: (name, make the copy,
    strip it, exit code wanted, directory wanted)."""
    with open(program, "rb") as f:
        original = f.read()
    wanted = pe.PE(original).directory(pe.DATA_LOAD_CONFIG)
    cases = (
        ("a linked file whose directory is empty", without_directory, False, 0, wanted),
        ("a file linked with -s whose directory is empty", without_directory, True, 0, wanted),
        ("a file already pointing at the structure", bytes, False, 0, wanted),
        ("a file pointing elsewhere", elsewhere, False, 1, (0x1000, 0x70)),
    )
    for name, make, strip, code, directory in cases:
        path = os.path.join(folder, "copy.exe")
        with open(path, "wb") as f:
            f.write(make(original))
        if strip:
            subprocess.run(["x86_64-w64-mingw32-strip", "--strip-all", path], check=True)
            with open(path, "rb") as f:
                stripped = f.read()
            header = struct.unpack_from("<I", stripped, 0x3C)[0] + 4
            c.equal(struct.unpack_from("<II", stripped, header + 8)[1], 0,
                    f"mending {name}: the copy has no symbols left")
        result = subprocess.run([sys.executable, script, path], capture_output=True, text=True)
        c.equal(result.returncode != 0, code != 0, f"mending {name}: exit code")
        c.equal(pe.read(path).directory(pe.DATA_LOAD_CONFIG), directory,
                f"mending {name}: the directory after it")


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    program, package_dir, package, script, version = sys.argv[1:6]
    c = h.Checks("test_pe")
    check_program(c, "the built lumaqi.exe", pe.read(program), version)
    folder = tempfile.mkdtemp(prefix="lumaqi-pe-")
    try:
        with zipfile.ZipFile(os.path.join(package_dir, package + ".zip")) as archive:
            packaged = archive.read("lumaqi.exe")
        check_program(c, "the packaged lumaqi.exe", pe.PE(packaged), version)
        check_installer(c, os.path.join(package_dir, package + ".exe"),
                        os.path.join(package_dir, "_CPack_Packages", "win64", "NSIS",
                                     "uninstall.exe"), version)
        check_mending(c, program, script, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
