"""Window tests of the installed program: the test build, installed into a temporary prefix with
`cmake --install`, runs with the build tree's web extension moved aside, so it can only find the
extension that was installed beside it. Run through ctest (label "window"); each class is one entry.

Which route a bridge request took is read from what the program answered, not from timing: a
preloaded module notes the scheme of every custom-scheme answer, and requests that the web-process
extension carries are no scheme requests.
"""

import configparser
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test  # noqa: E402
from window_test import CONFIG, ShellTestCase, expected_answers, html  # noqa: E402

FALLBACK_LINE = "truss: not loading the web extension"
MODULE = "libtressival_web_extension.so"
PREFIX = {}


def setUpModule():
    prefix = tempfile.mkdtemp(prefix="truss-prefix-")
    PREFIX["path"] = prefix
    subprocess.run([CONFIG["cmake"], "--install", CONFIG["build_dir"], "--component", "window_test",
                    "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    CONFIG["program"] = os.path.join(prefix, CONFIG["bindir"], os.path.basename(CONFIG["program"]))
    PREFIX["extension_dir"] = os.path.join(prefix, CONFIG["extension_dir"])
    # The build tree's copy goes aside for the whole run and comes back afterwards, also after a
    # time-out; a run that was killed outright left it aside, and it comes back first.
    aside = CONFIG["build_extension"] + ".aside"
    if os.path.exists(aside) and not os.path.exists(CONFIG["build_extension"]):
        os.rename(aside, CONFIG["build_extension"])
    os.rename(CONFIG["build_extension"], aside)
    PREFIX["aside"] = aside
    signal.signal(signal.SIGTERM, lambda *_: (tearDownModule(), os._exit(1)))


def tearDownModule():
    if "aside" in PREFIX:
        os.rename(PREFIX.pop("aside"), CONFIG["build_extension"])
    shutil.rmtree(PREFIX["path"], ignore_errors=True)


class InstalledRuns:
    """Runs of the installed program that note which custom schemes it answered."""

    def start(self, **kwargs):
        log = tempfile.NamedTemporaryFile(prefix="truss-schemes-", delete=False)
        log.close()
        self.addCleanup(os.unlink, log.name)
        env = {"LD_PRELOAD": CONFIG["scheme_log_preload"], "TRESSIVAL_TEST_SCHEME_LOG": log.name}
        env.update(kwargs.pop("extra_env", None) or {})
        run = super().start(extra_env=env, **kwargs)
        run.scheme_log = log.name
        return run

    @staticmethod
    def bridge_scheme_answers(run):
        with open(run.scheme_log) as f:
            return [line for line in f.read().splitlines() if line == "truss-ipc"]


class InstalledBridgeTest(InstalledRuns, window_test.BridgeTest):
    """The window tests' bridge cases, on the installed copy: the same answers, over the extension."""

    def setUp(self):
        super().setUp()
        self.scheme_answers = []

    def end(self, run, *args):
        code = super().end(run, *args)
        self.assertNotIn(FALLBACK_LINE, run.stderr())
        self.scheme_answers.append(len(self.bridge_scheme_answers(run)))
        return code

    def test_the_installed_program_is_the_one_that_runs(self):
        self.assertTrue(CONFIG["program"].startswith(PREFIX["path"] + os.sep))
        self.assertFalse(os.path.exists(CONFIG["build_extension"]))
        self.assertTrue(os.path.isfile(os.path.join(PREFIX["extension_dir"], MODULE)))

    def test_every_frame_of_either_origin_is_judged_by_its_real_origin(self):
        super().test_every_frame_of_either_origin_is_judged_by_its_real_origin()
        self.assertEqual(self.scheme_answers, [0])

    def test_a_key_from_another_start_gets_no_answer_and_one_line_without_keys(self):
        super().test_a_key_from_another_start_gets_no_answer_and_one_line_without_keys()
        # The second start's page posts its stale request to the bridge's scheme itself; nothing else does.
        self.assertEqual(self.scheme_answers, [0, 1])


class RefusedExtensionFolderTest(InstalledRuns, ShellTestCase):
    """A folder that others can write is not loaded: its modules' code never runs, and the bridge
    takes its scheme instead, with the same answers."""

    pages = {"/tressival/": html("start page")}

    def test_only_a_folder_that_no_one_else_can_write_is_loaded(self):
        folder = PREFIX["extension_dir"]
        marker_module = os.path.join(folder, "libmarker.so")
        shutil.copyfile(CONFIG["marker_module"], marker_module)
        os.chmod(marker_module, 0o644)
        self.addCleanup(os.chmod, folder, 0o755)
        self.addCleanup(os.unlink, marker_module)
        remote = "http://127.0.0.1:%d" % CONFIG["port"]
        # The trusted folder first: it shows that the marker module runs wherever it is loaded.
        for mode, loaded in ((0o755, True), (0o775, False), (0o757, False), (0o1777, False)):
            with self.subTest(mode=oct(mode)):
                os.chmod(folder, mode)
                self.server.clear()
                marker = os.path.join(self.data_home, "marker-%o" % mode)
                run = self.start(extra_env={"TRESSIVAL_TEST_MARKER": marker})
                report = self.probe(remote)
                self.assertEqual(report["results"], expected_answers(False))
                self.assertEqual(self.end(run), 0)
                lines = [line for line in run.stderr().splitlines() if line.startswith(FALLBACK_LINE)]
                if loaded:
                    self.assertTrue(os.path.exists(marker))
                    self.assertEqual(lines, [])
                    self.assertEqual(self.bridge_scheme_answers(run), [])
                else:
                    self.assertFalse(os.path.exists(marker), "a module of a refused folder ran")
                    self.assertEqual(lines, [FALLBACK_LINE + " from " + folder +
                                             ": the folder is writable by its group or by others;"
                                             " pages reach the bridge through its scheme"])
                    # The probe's five requests, each over the scheme.
                    self.assertEqual(len(self.bridge_scheme_answers(run)), 5)


class DesktopIdTest(ShellTestCase):
    """The window's class is the desktop id that the desktop entry names, not the file's name."""

    pages = {"/tressival/": html("start page")}

    def test_the_window_class_is_the_desktop_entrys(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(CONFIG["desktop_entry"])
        self.assertEqual(entry["Desktop Entry"]["StartupWMClass"], "tressival")
        self.assertNotEqual(os.path.basename(CONFIG["program"]), "tressival")
        run = self.start()
        self.probe("http://127.0.0.1:%d" % CONFIG["port"])
        window = [w for w in window_test.top_windows(self.display) if w[1] == "Tressival"][0]
        xprop = subprocess.run(["xprop", "-id", window[0], "WM_CLASS"], capture_output=True, text=True, check=True,
                               env=dict(os.environ, DISPLAY=self.display.display)).stdout
        self.assertEqual(re.findall(r'"([^"]*)"', xprop), ["tressival", "tressival"], xprop)
        self.assertEqual(self.end(run), 0)


if __name__ == "__main__":
    window_test.main()
