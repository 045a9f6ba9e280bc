#!/usr/bin/env python3
"""The Windows backend's views under Wine, on the stand-in engine loader (WebView2Loader.dll beside the
driver): what the backend asks of the engine, and what pages get back.

Run: view_test.py --driver <tressival_view_driver.exe> [unittest arguments]. Wine comes from PATH
and uses WINEPREFIX as the caller set it.
"""
import argparse
import getpass
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

DRIVER = None

OWN = "http://truss.localhost/index.html"
REMOTE = "https://start.example/tressival/"


def request(command, key="{key}", headers=None):
    return json.dumps({"key": key, "cmd": command, "args": {}, "headers": headers or {}})


class Run:
    def __init__(self, returncode, stdout, stderr, records):
        self.returncode = returncode
        self.lines = stdout.splitlines()
        self.stderr = stderr
        self.records = records

    def events(self, name):
        return [r for r in self.records if r["event"] == name]

    def names(self):
        return [r["event"] for r in self.records]

    @property
    def key(self):
        return next(line[4:] for line in self.lines if line.startswith("key "))


def drive(steps, *options, driver=None):
    """Runs the driver on a scenario of `steps` and returns what it said and what the engine saw."""
    with tempfile.TemporaryDirectory() as work:
        scenario = os.path.join(work, "scenario.txt")
        record = os.path.join(work, "record.jsonl")
        with open(scenario, "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(step + "\n" for step in steps))
        env = dict(os.environ, TRESSIVAL_STANDIN_RECORD="Z:" + record, WINEDEBUG="-all")
        env.pop("DISPLAY", None)
        done = subprocess.run(["wine", driver or DRIVER, "Z:" + scenario, *options], env=env,
                              capture_output=True, text=True, encoding="utf-8", errors="replace", timeout=120)
        records = []
        if os.path.exists(record):
            with open(record, encoding="utf-8") as f:
                records = [json.loads(line) for line in f if line.strip()]
        return Run(done.returncode, done.stdout, done.stderr, records)


HOLDER = None


def setUpModule():
    # Wine starts its desktop process for the first window of a run and takes seconds about it; one
    # process that keeps a window for the whole module spares every run that wait.
    global HOLDER
    env = dict(os.environ, WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    HOLDER = subprocess.Popen(["wine", DRIVER, "--hold"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    HOLDER.stdout.readline()


def tearDownModule():
    HOLDER.stdin.close()
    try:
        HOLDER.wait(timeout=30)
    except subprocess.TimeoutExpired:
        HOLDER.kill()
        HOLDER.wait()


class ViewTestCase(unittest.TestCase):
    def drive(self, steps, *options, **kwargs):
        run = drive(steps, *options, **kwargs)
        # A method declared out of its place in the engine's tables lands on a slot the stand-in
        # does not serve.
        self.assertEqual(run.events("unexpected-slot"), [], run.records)
        return run


class EngineTest(ViewTestCase):
    def test_the_loader_beside_the_program_is_asked_for_the_runtime(self):
        run = self.drive(["quit"])
        self.assertIn("engine version: 120.0.0.0 stand-in", run.lines)
        self.assertEqual(run.events("version"), [{"event": "version", "browser_folder": None}])

    def test_no_loader_beside_the_program(self):
        with tempfile.TemporaryDirectory() as alone:
            driver = shutil.copy(DRIVER, alone)
            run = self.drive(["quit"], driver=driver)
        self.assertEqual(run.returncode, 3)
        self.assertTrue(any(line.startswith("engine: cannot load ") and "WebView2Loader.dll" in line
                            for line in run.lines), run.lines)

    def test_a_loader_that_finds_no_runtime(self):
        run = self.drive(["runtime none", "quit"])
        self.assertEqual(run.returncode, 3)
        self.assertTrue(any(line.startswith("engine: no WebView2 runtime found") and "0x80070002" in line
                            for line in run.lines), run.lines)
        self.assertEqual(run.events("environment"), [])


class ViewTest(ViewTestCase):
    def test_the_view_is_set_up_then_scripts_are_in_place_before_the_start_location(self):
        run = self.drive(["quit"], "--start-url", REMOTE)
        self.assertEqual(run.returncode, 0, run.lines)
        names = run.names()
        self.assertEqual(names[:3], ["version", "environment", "controller"])
        self.assertEqual(run.events("controller"), [{"event": "controller", "parent_is_window": True}])
        self.assertEqual({r["name"]: r["value"] for r in run.events("setting")}, {
            "IsWebMessageEnabled": True, "IsScriptEnabled": True, "AreDevToolsEnabled": False,
            "IsZoomControlEnabled": False})
        self.assertEqual(run.events("bounds"), [{"event": "bounds", "left": 0, "top": 0, "right": 640, "bottom": 480}])
        self.assertEqual(run.events("visible"), [{"event": "visible", "value": True}])
        self.assertEqual(run.events("filter"), [{"event": "filter", "uri": "http://truss.localhost/*", "context": 0}])
        self.assertEqual(run.events("navigate"), [{"event": "navigate", "uri": REMOTE}])
        # Every script is in place before the navigation, and each was added only once the one
        # before it was: the transport's half first, then the bridge's half with this start's key, then
        # the page script, which holds no key.
        scripts = run.events("script")
        self.assertEqual(len(scripts), 3)
        self.assertIn("__truss_post__", scripts[0]["text"])
        self.assertIn("chrome.webview", scripts[0]["text"])
        self.assertIn(run.key, scripts[1]["text"])
        self.assertNotIn(run.key, scripts[2]["text"])
        self.assertIn("__TRUSS__", scripts[2]["text"])
        order = [(r["event"], r.get("index")) for r in run.records if r["event"] in ("script", "script-ready", "navigate")]
        self.assertEqual(order, [("script", 0), ("script-ready", 0), ("script", 1), ("script-ready", 1),
                                 ("script", 2), ("script-ready", 2), ("navigate", None)])
        self.assertEqual(names[-1], "close")

    def test_the_profile_folder(self):
        local = "C:\\users\\%s\\AppData\\Local\\" % getpass.getuser()
        with tempfile.TemporaryDirectory() as chosen:
            cases = [
                (["--identifier", "com.example.tressival.win"], local + "com.example.tressival.win"),
                (["--identifier", "org.other.tressival.win"], local + "org.other.tressival.win"),
                (["--data-directory", "Z:" + chosen.replace("/", "\\") + "\\profile"],
                 "Z:" + chosen.replace("/", "\\") + "\\profile"),
            ]
            for options, folder in cases:
                with self.subTest(options=options):
                    run = self.drive(["quit"], *options)
                    self.assertEqual(run.returncode, 0, run.lines)
                    self.assertEqual([r["user_data_folder"] for r in run.events("environment")], [folder])
            self.assertTrue(os.path.isdir(os.path.join(chosen, "profile")))
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        self.assertTrue(os.path.isdir(os.path.join(prefix, "drive_c", "users", getpass.getuser(), "AppData", "Local",
                                                   "com.example.tressival.win")))

    def test_an_identifier_that_names_no_folder_starts_no_engine(self):
        for identifier in ["..", "a\\b", "a/b", "c:", ""]:
            with self.subTest(identifier=identifier):
                run = self.drive(["quit"], "--identifier", identifier)
                self.assertEqual(run.returncode, 4)
                self.assertTrue(any(line.startswith("error: the application identifier") for line in run.lines),
                                run.lines)
                self.assertEqual(run.events("environment"), [])


class OwnOriginTest(ViewTestCase):
    def test_requests_on_the_own_origin_are_answered_from_the_assets(self):
        # The driver's resolver answers each path with the path itself, and "/missing" with an error.
        cases = [
            ("http://truss.localhost/", 200, "OK", "text/x-probe", "/"),
            ("http://truss.localhost/index.html", 200, "OK", "text/x-probe", "/index.html"),
            ("http://truss.localhost/index.html?x=1#top", 200, "OK", "text/x-probe", "/index.html"),
            ("http://truss.localhost/a%20b/c.css", 200, "OK", "text/x-probe", "/a%20b/c.css"),
            ("http://truss.localhost/missing", 404, "Not Found", "text/plain", "asset not found: missing"),
        ]
        run = self.drive(["request " + uri for uri, *_ in cases] + ["quit"], "--start-url", OWN)
        self.assertEqual(run.returncode, 0, run.lines)
        answers = {r["uri"]: r for r in run.events("response")}
        for uri, status, reason, content_type, body in cases:
            with self.subTest(uri=uri):
                self.assertEqual(answers[uri]["status"], status)
                self.assertEqual(answers[uri]["reason"], reason)
                self.assertEqual(answers[uri]["headers"].split("\n"),
                                 ["Content-Type: " + content_type, "Cache-Control: no-store"])
                self.assertEqual(answers[uri]["body"], body)

    def test_other_origins_are_left_to_the_engine(self):
        uris = ["http://truss.localhost.example/", "http://truss.localhost:8080/", "https://truss.localhost/",
                "http://localhost/", REMOTE]
        run = self.drive(["request " + uri for uri in uris] + ["quit"])
        self.assertEqual(sorted(r["uri"] for r in run.events("unfiltered")), sorted(uris))
        self.assertEqual(run.events("response"), [])
        self.assertFalse(any(line.startswith("own origin asked") for line in run.lines))


class BridgeTest(ViewTestCase):
    def test_requests_are_answered_as_their_origin_deserves(self):
        cases = [
            # (source document, command, headers, the refusal)
            (OWN, "greet", {}, "Command greet not found"),
            (REMOTE, "greet", {}, "Command greet not allowed by ACL"),
            (OWN, "plugin:window|close", {}, "Command plugin:window|close not allowed by ACL"),
            (REMOTE, "plugin:window|close", {}, "Command plugin:window|close not allowed by ACL"),
            (REMOTE, "plugin:tray|new", {}, "Command plugin:tray|new not allowed by ACL"),
            (REMOTE, "plugin:truss-ipc-channel|fetch", {}, "missing channel id header"),
            (OWN, "plugin:truss-ipc-channel|fetch", {"Truss-Channel-Id": "1"}, "data not found"),
            # Only exactly the own origin is own: anything else the engine names is remote.
            ("http://truss.localhost:8080/", "greet", {}, "Command greet not allowed by ACL"),
            ("https://truss.localhost/", "greet", {}, "Command greet not allowed by ACL"),
            ("http://truss.local%68ost/", "greet", {}, "Command greet not allowed by ACL"),
            ("http://truss.localhost.example/", "greet", {}, "Command greet not allowed by ACL"),
            ("http://user@truss.localhost/", "greet", {}, "Command greet not allowed by ACL"),
            ("data:text/html,hello", "greet", {}, "Command greet not allowed by ACL"),
            ("about:blank", "greet", {}, "Command greet not allowed by ACL"),
        ]
        steps = ["post %s %d %s" % (source, i + 1, request(command, headers=headers))
                 for i, (source, command, headers, _) in enumerate(cases)]
        run = self.drive(steps + ["quit"])
        self.assertEqual(run.returncode, 0, run.lines)
        answers = {}
        for r in run.events("posted"):
            number, status, body = r["text"].split(" ", 2)
            answers[int(number)] = (int(status), json.loads(body))
        for i, (source, command, _, refusal) in enumerate(cases):
            with self.subTest(source=source, command=command):
                self.assertEqual(answers.get(i + 1), (400, refusal))
        self.assertEqual(run.stderr, "")

    def test_a_wrong_key_gets_no_answer_and_one_line(self):
        cases = [
            ("a wrong key", "post %s 1 %s" % (REMOTE, request("greet", key="0" * 20))),
            ("no key", "post %s 2 %s" % (OWN, json.dumps({"cmd": "greet"}))),
            ("not JSON", "post %s 3 {\"key\":" % OWN),
        ]
        for name, step in cases:
            with self.subTest(name):
                run = self.drive([step, "quit"])
                self.assertEqual(run.returncode, 0, run.lines)
                self.assertEqual(run.events("posted"), [])
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertNotIn(run.key, run.stderr)

    def test_messages_the_page_script_does_not_write_get_no_answer(self):
        cases = [
            "post %s %s" % (OWN, request("greet")),                   # no request number
            "post %s x1 %s" % (OWN, request("greet")),                # not a number
            "post %s 12345678901234567 %s" % (OWN, request("greet")),  # longer than a page counts
            "post-json %s %s" % (OWN, request("greet")),              # an object, not a string
        ]
        run = self.drive(cases + ["quit"])
        self.assertEqual(run.returncode, 0, run.lines)
        self.assertEqual(run.events("posted"), [])

    def test_an_oversized_request_is_dropped_unread(self):
        big = request("greet", headers={"pad": "x" * (1024 * 1024)})
        run = self.drive(["post %s 1 %s" % (OWN, big), "post %s 2 %s" % (OWN, request("greet")), "quit"])
        self.assertEqual(run.returncode, 0, run.lines)
        self.assertEqual([r["text"] for r in run.events("posted")], ['2 400 "Command greet not found"'])
        self.assertEqual(len(run.stderr.splitlines()), 1)
        self.assertIn("larger than", run.stderr)


class FailureTest(ViewTestCase):
    def test_an_engine_that_refuses_reports_once_and_loads_nothing(self):
        cases = [
            ("fail environment 80004005", "failed: the browser engine cannot start: "),
            ("fail controller 80070005", "failed: the browser engine cannot create a view: "),
            ("fail script 8007000E", "failed: the browser view refused a start script: "),
        ]
        for step, line in cases:
            with self.subTest(step):
                run = self.drive([step, "quit"])
                self.assertEqual(run.returncode, 2, run.lines)
                failures = [l for l in run.lines if l.startswith("failed: ")]
                self.assertEqual(len(failures), 1, run.lines)
                self.assertTrue(failures[0].startswith(line), failures)
                self.assertIn("0x" + step.split()[-1].upper(), failures[0])
                self.assertEqual(run.events("navigate"), [])


def main():
    global DRIVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    args, rest = parser.parse_known_args()
    DRIVER = args.driver
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
