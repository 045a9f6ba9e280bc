#!/usr/bin/env python3
"""The Windows program itself under Wine: tressival.exe as built, read and driven from outside with the
tests' window tool, on the suite's Wine server and display.

Without the engine's loader beside it the program shows the missing-runtime dialog; with the stand-in
loader beside it the view is made and the main window shows. The window's size at each DPI is measured
in a Wine prefix of the test's own, whose LogPixels it changes; everything else runs in the suite's.

Run: program_test.py --config <program_test.json> [unittest arguments]
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

CONFIG = {}

MISSING_RUNTIME_TEXT = (
    "Could not find the WebView2 Runtime.\n\n"
    "Make sure it is installed or download it from "
    "<A href=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>\n\n"
    "You may have it installed on another user account, but it is not available for this one.\n")
SETUP_FAILURE_LINE = b"Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed\n"


def wine_env(prefix=None, **extra):
    env = dict(os.environ, WINEDEBUG="-all")
    if prefix is not None:
        env["WINEPREFIX"] = prefix
    env.update(extra)
    return env


def tool(*args, prefix=None, timeout=60):
    done = subprocess.run(["wine", CONFIG["tool"], *args], env=wine_env(prefix), capture_output=True, timeout=timeout)
    out = done.stdout.decode("utf-8", "replace").strip()
    return json.loads(out) if out else {"error": "no answer"}


class Program:
    """One run of tressival.exe from a folder of its own, with or without the stand-in engine."""

    def __init__(self, with_engine, prefix=None, program=None):
        self.folder = tempfile.mkdtemp(prefix="truss-win-")
        shutil.copy(program or CONFIG["program"], os.path.join(self.folder, "tressival.exe"))
        if with_engine:
            shutil.copy(CONFIG["standin"], os.path.join(self.folder, "WebView2Loader.dll"))
        self.stderr_path = os.path.join(self.folder, "stderr")
        self._stderr = open(self.stderr_path, "wb")
        self.prefix = prefix
        self.process = subprocess.Popen(
            ["wine", os.path.join(self.folder, "tressival.exe")], env=wine_env(prefix), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=self._stderr)

    def wait(self, timeout=60):
        code = self.process.wait(timeout=timeout)
        self._stderr.close()
        return code

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        if not self._stderr.closed:
            self._stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class ProgramTestCase(unittest.TestCase):
    def start(self, with_engine, **kwargs):
        run = Program(with_engine, **kwargs)
        self.addCleanup(run.stop)
        return run

    def wait_window(self, title, prefix=None):
        found = tool("wait", title, "30000", prefix=prefix)
        self.assertNotIn("error", found, "no window titled " + title)
        return found


class DialogTest(ProgramTestCase):
    """No engine's loader beside the program: the dialog, then the set-up failure and 101."""

    def test_the_dialog_says_what_is_missing_and_its_ok_ends_the_start_with_101(self):
        # Escape is not driven here: Wine's task dialog takes no cancellation posted from another process.
        for key in ("ok",):
            with self.subTest(key=key):
                run = self.start(with_engine=False)
                dialog = self.wait_window("Error")
                self.assertEqual(dialog["class"], "#32770")
                controls = tool("children", "Error")
                self.assertEqual([(c["class"], c["text"]) for c in controls if not c["icon"]],
                                 [("SysLink", MISSING_RUNTIME_TEXT), ("Button", "OK")])
                self.assertEqual(sum(1 for c in controls if c["icon"]), 1, "no error icon")
                self.assertEqual(tool("wait", "Tressival", "0").get("error") is not None, True,
                                 "the main window is shown beside the dialog")
                # The dialog may take input a moment after it shows: the key is given until it goes.
                deadline = time.monotonic() + 30
                while run.process.poll() is None and time.monotonic() < deadline:
                    tool("press", "Error", key)
                    time.sleep(0.5)
                self.assertEqual(run.wait(), 101)
                self.assertEqual(run.stderr(), SETUP_FAILURE_LINE)


class ExitRoadsTest(ProgramTestCase):
    """With the stand-in engine the main window shows; closing it or the quit message ends with 0."""

    def test_the_windows_close_and_the_quit_message_end_with_0(self):
        for road in ("close", "quit"):
            with self.subTest(road=road):
                run = self.start(with_engine=True)
                window = self.wait_window("Tressival")
                self.assertEqual(window["class"], "Tressival Window")
                self.assertEqual(tool(road, "Tressival"), {})
                self.assertEqual(run.wait(), 0)
                self.assertEqual(run.stderr(), b"")


class StartupFailureTest(ProgramTestCase):
    """A build whose start page does not parse: the thread's report, the fixed 55-byte line, 101."""

    def test_a_start_page_that_does_not_parse_ends_with_the_threads_report_and_the_fixed_line(self):
        run = self.start(with_engine=False, program=CONFIG["bad_start_page_program"])
        self.assertEqual(run.wait(), 101)
        error = run.stderr()
        self.assertTrue(error.startswith(b"thread 'application context construction' failed at "), error)
        self.assertIn(b"not a url", error)
        last = error[error.rstrip(b"\n").rfind(b"\n") + 1:]
        self.assertEqual(last, b"startup: ApplicationContext failed during its creation\n")
        self.assertEqual(len(last), 55)
        self.assertNotIn(b"\r", error)


class ResourcesTest(unittest.TestCase):
    """The linked program's resources, read back with the system's resource and version calls."""

    def test_the_program_carries_its_icon_group_version_block_and_manifest(self):
        found = tool("resources", CONFIG["program"])
        self.assertNotIn("error", found)
        english_united_states = 1033
        group = bytes.fromhex(found["group"])
        self.assertEqual(len(group), 90)
        self.assertEqual(found["group_language"], english_united_states)
        self.assertEqual(struct.unpack_from("<HHH", group), (0, 1, 6))
        sides = [16, 32, 48, 64, 128, 0]
        for entry, side in enumerate(sides):
            width, height, colours, reserved, planes, bits, size, ident = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * entry)
            self.assertEqual((width, height, colours, reserved, planes, bits, ident), (side, side, 0, 0, 1, 32, entry + 1))
            icon = found["icons"][str(ident)]
            self.assertEqual(icon["bytes"], size, "entry %d names the wrong size" % (entry + 1))
            self.assertEqual(icon["language"], english_united_states)
            head = bytes.fromhex(icon["head"])
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack_from(">II", head, 16), (side or 256, side or 256))
        version = found["version"]
        self.assertEqual(version["fixed"], {
            "signature": 0xFEEF04BD, "structure": 0x00010000, "file": [1, 0, 0, 0], "product": [1, 0, 0, 0],
            "flags_mask": 0x3F, "flags": 0, "os": 0x00040004, "type": 1, "subtype": 0, "date": [0, 0]})
        self.assertEqual(version["strings"], {"CompanyName": "orlimo", "FileDescription": "Tressival",
                                              "FileVersion": "1.0.0", "ProductName": "Tressival",
                                              "ProductVersion": "1.0.0"})
        self.assertEqual(version["translation"], "0000b004")  # language 0x0000, code page 0x04B0
        self.assertEqual(found["manifest_language"], english_united_states)
        self.assertEqual(found["manifest"],
                         " <assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
                         "  <dependency>  <dependentAssembly>  <assemblyIdentity  type=\"win32\""
                         "  name=\"Microsoft.Windows.Common-Controls\"  version=\"6.0.0.0\"  processorArchitecture=\"*\""
                         "  publicKeyToken=\"6595b64144ccf1df\"  language=\"*\"  />  </dependentAssembly>  </dependency>"
                         "  </assembly> ")


class DpiTest(ProgramTestCase):
    """The main window's client area at each DPI, in a prefix of the test's own."""

    # Client area of the 1180 by 820 logical pixels at each DPI.
    cases = [(96, [1180, 820]), (120, [1475, 1025]), (144, [1770, 1230]), (192, [2360, 1640])]

    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="truss-wine-dpi-")
        self.addCleanup(shutil.rmtree, self.prefix, True)
        subprocess.run(["wineserver", "--persistent"], env=wine_env(self.prefix), check=True)
        self.addCleanup(subprocess.run, ["wineserver", "--kill"], env=wine_env(self.prefix))
        subprocess.run(["wineboot", "--init"], env=wine_env(self.prefix, WINEDLLOVERRIDES="mscoree,mshtml="),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
        self.registry("HKCU\\Software\\Wine\\X11 Driver", "Managed", "REG_SZ", "N")

    def registry(self, key, name, kind, value):
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f"],
                       env=wine_env(self.prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def test_the_client_area_is_the_logical_size_times_the_dpi_over_96(self):
        for dpi, client in self.cases:
            with self.subTest(dpi=dpi):
                self.registry("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", dpi)
                run = self.start(with_engine=True, prefix=self.prefix)
                window = self.wait_window("Tressival", prefix=self.prefix)
                self.assertEqual(window["client"], client)
                tool("close", "Tressival", prefix=self.prefix)
                self.assertEqual(run.wait(), 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    args, rest = parser.parse_known_args()
    with open(args.config) as f:
        CONFIG.update(json.load(f))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
