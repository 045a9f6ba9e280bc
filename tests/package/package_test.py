"""The Debian package as a user gets it: CPack makes it from the release build, apt installs it, its
files are where the desktop looks for them, the installed program opens its window with the class
that the desktop entry names, and the package is removed again at the end, also when a step fails.

Installing needs root; elsewhere the test is skipped with its reason (exit code 77). It is skipped as
well where a tressival package is installed already, which it would not replace.
"""

import argparse
import configparser
import fcntl
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of caches
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
sys.path.insert(0, os.path.join(here, "..", "shell", "linux"))
from virtual_display import VirtualDisplay  # noqa: E402
from window_test import top_windows, wait_until  # noqa: E402

CONFIG = {}
SKIPPED = 77

PACKAGE = "tressival"
DESKTOP_ID = "tressival"
PROGRAM = "/usr/bin/tressival"
PROGRAM_PROPER = "/usr/lib/tressival/tressival"
EXTENSION = "/usr/lib/tressival/web-extensions/libtressival_web_extension.so"
DESKTOP_ENTRY = "/usr/share/applications/tressival.desktop"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
FALLBACK_LINE = "truss: not loading the web extension"
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]


def apt_env():
    return dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def installed(package):
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return status.returncode == 0 and "install ok installed" in status.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def why_skip():
    if os.geteuid() != 0:
        return "installing a package with apt needs root"
    if installed(PACKAGE):
        return "a %s package is installed already; the test would replace and remove it" % PACKAGE
    return None


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="truss-package-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def build_package(self):
        subprocess.run([CONFIG["cpack"], "--config", CONFIG["cpack_config"], "-B", self.work],
                       check=True, stdout=subprocess.DEVNULL)
        debs = [name for name in os.listdir(self.work) if name.endswith(".deb")]
        self.assertEqual(debs, ["tressival_%s_amd64.deb" % CONFIG["version"]])
        return os.path.join(self.work, debs[0])

    def fields(self, deb):
        out = subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True, check=True).stdout
        return dict(re.findall(r"^([A-Za-z-]+): (.*)$", out, re.M))

    def test_the_package_installs_opens_its_window_and_goes_again(self):
        deb = self.build_package()
        fields = self.fields(deb)
        self.assertEqual(fields["Package"], PACKAGE)
        # The dependencies come from the libraries the build links, with their versions.
        depends = {re.match(r"[^ (]+", d.strip()).group(0) for d in fields["Depends"].split(",")}
        for library in ("libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libglib2.0-0"):
            self.assertIn(library, depends, fields["Depends"])

        self.addCleanup(self.remove_package)
        subprocess.run(APT + ["install", "--no-install-recommends", deb], env=apt_env(), check=True,
                       stdout=subprocess.DEVNULL)
        self.assertTrue(installed(PACKAGE))
        listed = set(subprocess.run(["dpkg-query", "-L", PACKAGE], capture_output=True, text=True,
                                    check=True).stdout.split())
        expected = {PROGRAM, PROGRAM_PROPER, EXTENSION, DESKTOP_ENTRY}
        expected.update("/usr/share/icons/hicolor/%dx%d/apps/tressival.png" % (s, s) for s in ICON_SIZES)
        self.assertLessEqual(expected, listed)
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                self.assertEqual(png_size("/usr/share/icons/hicolor/%dx%d/apps/tressival.png" % (size, size)),
                                 (size, size))
        self.check_desktop_entry()
        self.check_window()

        self.remove_package()
        self.assertFalse(installed(PACKAGE))
        for path in sorted(expected):
            self.assertFalse(os.path.exists(path), path)

    def check_desktop_entry(self):
        validated = subprocess.run(["desktop-file-validate", DESKTOP_ENTRY], capture_output=True, text=True)
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY)
        section = entry["Desktop Entry"]
        self.assertEqual(section["Name"], "Tressival")
        self.assertEqual(section["Icon"], DESKTOP_ID)
        self.assertEqual(section["StartupWMClass"], DESKTOP_ID)
        # The entry's command is found on the path a desktop session has.
        self.assertEqual(shutil.which(section["Exec"].split()[0], path="/usr/local/bin:/usr/bin:/bin"), PROGRAM)

    def check_window(self):
        """The installed program, with no way off the machine: its start page is remote, so it runs
        in a network namespace of its own, where nothing but an unconfigured loopback exists."""
        isolated = None
        for unshare in (["unshare", "--net"], ["unshare", "--user", "--map-root-user", "--net"]):
            if subprocess.run(unshare + ["true"], capture_output=True).returncode == 0:
                isolated = unshare
                break
        if isolated is None:
            self.fail("cannot make a network namespace (unshare --net), so the installed program, whose start "
                      "page is remote, cannot be started without traffic off the machine")
        with VirtualDisplay(screen="1920x1200x24") as display:
            home = os.path.join(self.work, "home")
            os.mkdir(home, 0o700)
            env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "GDK_SCALE")}
            env.update(DISPLAY=display.display, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       GDK_BACKEND="x11")
            env.pop("XDG_RUNTIME_DIR", None)
            stderr_path = os.path.join(self.work, "stderr")
            with open(stderr_path, "wb") as stderr:
                process = subprocess.Popen(isolated + ["--", PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                           stderr=stderr, start_new_session=True)
            try:
                window = wait_until(lambda: [w for w in top_windows(display) if w[1] == "Tressival"], 60,
                                    "the installed program's window")[0]
                xprop = subprocess.run(["xprop", "-id", window[0], "WM_CLASS"], env=env, capture_output=True,
                                       text=True, check=True).stdout
                self.assertEqual(re.findall(r'"([^"]*)"', xprop), [DESKTOP_ID, DESKTOP_ID], xprop)
                subprocess.run([CONFIG["x_window_tool"], "close", window[0]], env=env, check=True)
                self.assertEqual(process.wait(timeout=30), 0)
            finally:
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                self.assertNotIn(FALLBACK_LINE, f.read())

    def remove_package(self):
        if installed(PACKAGE):
            subprocess.run(APT + ["purge", PACKAGE], env=apt_env(), check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    args = parser.parse_args()
    with open(args.config) as f:
        CONFIG.update(json.load(f))
    # Work trees on one machine share its package database: one package test at a time.
    lock = open(os.path.join(tempfile.gettempdir(), "tressival-package-test.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    reason = why_skip()
    if reason:
        print("skipped: " + reason)
        sys.exit(SKIPPED)
    # A ctest time-out or ^C still removes the package.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
