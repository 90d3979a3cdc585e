#!/usr/bin/python3
"""Authenticode signing of the Windows packages with a certificate made for
the test: a throwaway CA and a code-signing certificate under it, in a
PKCS#12 file whose password sits in a file of its own. The build's own
cpack configuration, given them as the signing settings give them, makes
packages whose installer, lumaqi.exe (in the zip and as installed) and
uninstaller (as installed under Wine) verify against that CA and not
against another. The password shows in no output and no packaging file;
a wrong one makes no package. The packages made without the settings carry
no signature.

Each signed file with its signature removed (`osslsigncode remove-signature`)
is byte for byte the file before signing: lumaqi.exe and the uninstaller are
then the very files of the unsigned build, which anyone can rebuild, and the
installer is what makensis wrote around them. The uninstaller that the build
keeps for the rebuild check is the one the installer writes.

The cache settings themselves are checked on a configure of their own: they
reach the packaging configuration as paths (the password nowhere), and a
password file that is not there stops the configure.

usage: test_signing.py CPACK_CONFIG UNSIGNED_PACKAGE_DIR PACKAGE_NAME SOURCE_DIR TOOLCHAIN
"""

import glob
import os
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import pe  # noqa: E402
import wine  # noqa: E402

PRODUCT = "Lumaqi高效学习法"
SIGNER = "Lumaqi Test Signer"
# Spaces and quotes: it must reach osslsigncode untouched by any shell.
PASSWORD = 'not "so" secret 42'
CODE_SIGNING = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n" \
               "extendedKeyUsage=codeSigning\n"


def run(argv, **kwargs):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=20 * h.EVENTUALLY, **kwargs)


class SigningTest:
    def __init__(self, desktop, checks, config, unsigned_dir, name, source, toolchain):
        self.d = desktop
        self.c = checks
        self.config = config
        self.unsigned_dir = unsigned_dir
        self.name = name
        self.source = source
        self.toolchain = toolchain
        self.keys = os.path.join(desktop.folder, "keys")

    def make_ca(self, name):
        key, cert = (os.path.join(self.keys, f"{name}.{e}") for e in ("key", "crt"))
        self.openssl(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                      "-out", cert, "-days", "2", "-subj", f"/CN=Throwaway {name}",
                      "-addext", "basicConstraints=critical,CA:TRUE",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
        return key, cert

    def openssl(self, argv):
        result = run(["openssl"] + argv, cwd=self.keys)
        if result.returncode != 0:
            raise h.HarnessError(f"openssl {argv[0]} failed: {result.stderr}")

    def make_certificate(self):
        os.makedirs(self.keys)
        ca_key, self.ca = self.make_ca("ca")
        _, self.other_ca = self.make_ca("other-ca")
        key, request, cert, extensions = (os.path.join(self.keys, f) for f in
                                          ("signer.key", "signer.csr", "signer.crt", "ext.cnf"))
        with open(extensions, "w") as f:
            f.write(CODE_SIGNING)
        self.openssl(["req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
                      "-subj", f"/CN={SIGNER}"])
        self.openssl(["x509", "-req", "-in", request, "-CA", self.ca, "-CAkey", ca_key,
                      "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", extensions])
        self.password_file = os.path.join(self.keys, "password.txt")
        with open(self.password_file, "w") as f:
            f.write(PASSWORD + "\n")
        self.pkcs12 = os.path.join(self.keys, "signer.p12")
        self.openssl(["pkcs12", "-export", "-inkey", key, "-in", cert, "-certfile", self.ca,
                      "-out", self.pkcs12, "-passout", f"file:{self.password_file}"])

    def package(self, folder, password_file, generators="NSIS;ZIP"):
        return run(["cpack", "--config", self.config, "-G", generators, "-B", folder,
                    "-D", f"CPACK_LUMAQI_SIGN_PKCS12={self.pkcs12}",
                    "-D", f"CPACK_LUMAQI_SIGN_PASSWORD_FILE={password_file}"])

    def verify(self, path, what):
        c = self.c
        good = run(["osslsigncode", "verify", "-CAfile", self.ca, "-in", path])
        c.check(good.returncode == 0 and SIGNER in good.stdout,
                f"{what} carries a signature by the test certificate that verifies",
                good.stdout[-600:] + good.stderr[-300:])
        c.check("sha256" in good.stdout.lower(), f"{what} is signed with SHA-256",
                good.stdout[-600:])
        other = run(["osslsigncode", "verify", "-CAfile", self.other_ca, "-in", path])
        c.check(other.returncode != 0, f"{what}'s signature does not verify against another CA")

    def without_signature(self, path):
        """The bytes of path with its signature removed, or None."""
        out = os.path.join(self.keys, "stripped-" + os.path.basename(path))
        if os.path.exists(out):
            os.remove(out)
        result = run(["osslsigncode", "remove-signature", "-in", path, "-out", out])
        if result.returncode != 0:
            print(result.stdout[-600:] + result.stderr[-600:])
            return None
        with open(out, "rb") as f:
            return f.read()

    def same_without_signature(self, signed, unsigned, what):
        """signed with its signature removed is unsigned, byte for byte."""
        c = self.c
        with open(unsigned, "rb") as f:
            expected = f.read()
        got = self.without_signature(signed)
        if got is None:
            return c.check(False, f"{what}: osslsigncode removes the signature")
        first = next((i for i, (x, y) in enumerate(zip(got, expected)) if x != y),
                     min(len(got), len(expected)))
        return c.check(got == expected, f"{what} without its signature is the unsigned file",
                       f"{len(got)} / {len(expected)} bytes, first difference at {first:#x}")

    def configure(self, folder, password_file):
        return run(["cmake", "-S", self.source, "-B", folder, "-G", "Ninja",
                    "--toolchain", self.toolchain, "-DBUILD_TESTING=OFF",
                    f"-DLUMAQI_SIGN_PKCS12={self.pkcs12}",
                    f"-DLUMAQI_SIGN_PASSWORD_FILE={password_file}"])

    def settings(self):
        c = self.c
        folder = os.path.join(self.d.folder, "configured")
        result = self.configure(folder, self.password_file)
        if not c.equal(result.returncode, 0, "a build configured with the signing settings"):
            print(result.stdout[-2000:] + result.stderr[-2000:])
            return
        with open(os.path.join(folder, "CPackConfig.cmake"), encoding="utf-8") as f:
            config = f.read()
        c.check(f'set(CPACK_LUMAQI_SIGN_PKCS12 "{self.pkcs12}")' in config and
                f'set(CPACK_LUMAQI_SIGN_PASSWORD_FILE "{self.password_file}")' in config,
                "the settings reach the packaging configuration")
        leaks = [name for name in ("CPackConfig.cmake", "CMakeCache.txt")
                 if PASSWORD in open(os.path.join(folder, name), encoding="utf-8").read()]
        c.equal(leaks, [], "the configured build holds the password nowhere")
        missing = self.configure(os.path.join(self.d.folder, "configured-missing"),
                                 os.path.join(self.keys, "no-such-file"))
        c.check(missing.returncode != 0 and "LUMAQI_SIGN_PASSWORD_FILE" in missing.stderr,
                "a password file that is not there stops the configure",
                missing.stderr[-600:])

    def run(self, _binary=None):
        d, c = self.d, self.c
        self.make_certificate()
        self.settings()

        c.equal(pe.read(os.path.join(self.unsigned_dir, self.name + ".exe")).certificate_size(),
                0, "the installer made without the settings is not signed")
        with zipfile.ZipFile(os.path.join(self.unsigned_dir, self.name + ".zip")) as archive:
            c.equal(pe.PE(archive.read("lumaqi.exe")).certificate_size(), 0,
                    "lumaqi.exe in the zip made without the settings is not signed")

        wrong = os.path.join(self.keys, "wrong-password.txt")
        with open(wrong, "w") as f:
            f.write("not the password\n")
        failed_dir = os.path.join(d.folder, "wrong")
        result = self.package(failed_dir, wrong, generators="NSIS")
        output = result.stdout + result.stderr
        c.check(result.returncode != 0 and "signing" in output and
                not os.path.exists(os.path.join(failed_dir, self.name + ".exe")),
                "a wrong password makes no installer", output[-600:])

        signed_dir = os.path.join(d.folder, "signed")
        result = self.package(signed_dir, self.password_file)
        c.equal(result.returncode, 0, "cpack makes the signed packages")
        if result.returncode != 0:
            print(result.stdout[-3000:] + result.stderr[-2000:])
            return
        c.check(PASSWORD not in result.stdout + result.stderr,
                "the password shows in none of cpack's output")
        leaks = []
        for root, _, files in os.walk(signed_dir):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    if PASSWORD.encode() in f.read():
                        leaks.append(os.path.relpath(os.path.join(root, name), signed_dir))
        c.equal(leaks, [], "the password is in no file cpack wrote")

        installer = os.path.join(signed_dir, self.name + ".exe")
        self.verify(installer, "the installer")
        unpacked = os.path.join(d.folder, "unzipped")
        with zipfile.ZipFile(os.path.join(signed_dir, self.name + ".zip")) as archive:
            archive.extract("lumaqi.exe", unpacked)
        self.verify(os.path.join(unpacked, "lumaqi.exe"), "lumaqi.exe in the zip")

        # What was signed: the unsigned build's lumaqi.exe, and the installer
        # and uninstaller as makensis wrote them before signing.
        unsigned_exe = os.path.join(d.folder, "unsigned-zip", "lumaqi.exe")
        with zipfile.ZipFile(os.path.join(self.unsigned_dir, self.name + ".zip")) as archive:
            archive.extract("lumaqi.exe", os.path.dirname(unsigned_exe))
        self.same_without_signature(os.path.join(unpacked, "lumaqi.exe"), unsigned_exe,
                                    "lumaqi.exe in the signed zip")
        nsis = os.path.join(signed_dir, "_CPack_Packages", "win64", "NSIS")
        before = os.path.join(nsis, "unsigned")
        self.same_without_signature(installer, os.path.join(before, "installer.exe"),
                                    "the signed installer")
        unsigned_uninstaller = os.path.join(self.unsigned_dir, "_CPack_Packages", "win64", "NSIS",
                                            "uninstall.exe")
        with open(os.path.join(before, "uninstall.exe"), "rb") as a, \
                open(unsigned_uninstaller, "rb") as b:
            c.check(a.read() == b.read(),
                    "the uninstaller before signing is the unsigned build's uninstaller")

        program = d.launch(installer, log_name="install.log", args=["/S"])
        c.equal(program.wait_exit(2 * h.EVENTUALLY), 0, "the signed installer installs")
        # Per user, the default: the person's own program folder.
        folders = glob.glob(os.path.join(d.prefix, "drive_c", "users", "*", "AppData", "Local",
                                          "Programs", PRODUCT))
        folder = folders[0] if folders else os.path.join(d.prefix, "drive_c", "users", "?")
        for name, what, unsigned in (
                ("uninstall.exe", "the installed uninstaller", unsigned_uninstaller),
                ("lumaqi.exe", "the installed lumaqi.exe", unsigned_exe)):
            path = os.path.join(folder, name)
            if c.check(os.path.isfile(path), f"{what} is there", path):
                self.verify(path, what)
                self.same_without_signature(path, unsigned, what)
        kept = os.path.join(nsis, "uninstall.exe")
        installed = os.path.join(folder, "uninstall.exe")
        if os.path.isfile(installed):
            with open(kept, "rb") as a, open(installed, "rb") as b:
                c.check(a.read() == b.read(),
                        "the uninstaller the build keeps is the one the installer writes")


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    config, unsigned_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    name = sys.argv[3]
    source, toolchain = os.path.abspath(sys.argv[4]), os.path.abspath(sys.argv[5])
    return wine.run_wine_test(
        "test_signing", "wine-signing",
        lambda desktop, checks, shots: SigningTest(desktop, checks, config, unsigned_dir, name,
                                                   source, toolchain), None)


if __name__ == "__main__":
    sys.exit(main())
