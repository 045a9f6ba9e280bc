"""Window tests of the shell: the test build of the program on a virtual display, with its start page
on a local server. Run through ctest (label "window"); each test class is one ctest entry.

Every test starts its own virtual display, so the tests also work when ctest itself runs under
`xvfb-run -a` or under no display at all, and every program run gets a data folder of its own.
"""

import argparse
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from page_server import PageServer  # noqa: E402
from virtual_display import VirtualDisplay  # noqa: E402

CONFIG = {}

OWN_ORIGIN = "truss://localhost"
FALLBACK_PAGE = ('<!DOCTYPE html>\r\n<html><head><meta charset="utf-8"><title>Tressival</title></head>\r\n'
                 '<body><p>Loading\u2026</p></body></html>\r\n')
WRONG_KEY_LINE = "truss: dropped a command request with a missing or wrong invoke key from "
Z85_KEY = rb'const key = "([0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20})"'


def html(body):
    return ("text/html; charset=utf-8", "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
            + body + "</body></html>")


REPORT = """<script>
function report(data) {
  data.href = location.href; data.origin = self.origin; data.top = window === window.top;
  return fetch('/report', {method: 'POST', body: JSON.stringify(data), headers: {'Content-Type': 'text/plain'}});
}
function value(name) {
  return fetch('/values/' + name).then(r => r.ok ? r.json() : null);
}
function whenValue(name) {
  return value(name).then(v => v !== null ? v : new Promise(r => setTimeout(r, 100)).then(() => whenValue(name)));
}
</script>"""


class Run:
    """One run of the test program."""

    def __init__(self, display, data_home, extra_env=None, no_display=False, stderr=None):
        """`stderr`, when given, is the program's standard error as is (a pipe's end, or
        subprocess.DEVNULL); by default it goes to a file that `stderr()` reads."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_SCALE")}
        env["XDG_DATA_HOME"] = data_home
        env["HOME"] = os.path.join(data_home, "home")
        env.pop("XDG_RUNTIME_DIR", None)
        if not no_display:
            env["DISPLAY"] = display.display
        env.update(extra_env or {})
        self.stderr_path = tempfile.mktemp(prefix="truss-stderr-")
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([CONFIG["program"]], env=env, stdout=subprocess.DEVNULL,
                                        stderr=self._stderr if stderr is None else stderr,
                                        start_new_session=True)

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            self._stderr.flush()

    def signal(self, number):
        self.process.send_signal(number)

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=10)
        self._stderr.close()
        os.unlink(self.stderr_path)

    def invoke_key(self):
        """The key of this start, read from the process's heap, where the page script holds it.

        Only the malloc heap is read: reading the engine's large reserved regions through
        /proc/<pid>/mem would make the kernel populate them."""
        found = set()
        with open("/proc/%d/maps" % self.process.pid) as maps, \
                open("/proc/%d/mem" % self.process.pid, "rb", 0) as mem:
            for line in maps:
                parts = line.split()
                if len(parts) < 6 or parts[5] != "[heap]":
                    continue
                start, end = (int(x, 16) for x in parts[0].split("-"))
                mem.seek(start)
                found.update(m.group(1).decode() for m in re.finditer(Z85_KEY, mem.read(end - start)))
        if len(found) != 1:
            raise AssertionError("expected one key in the program's heap, found %d" % len(found))
        return found.pop()


def top_windows(display):
    """(id, name, width, height) of the root window's children that carry a name."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display.display),
                         capture_output=True, text=True, check=True).stdout
    found = []
    for match in re.finditer(r'^\s+(0x[0-9a-f]+) "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)', out, re.M):
        found.append((match.group(1), match.group(2), int(match.group(3)), int(match.group(4))))
    return found


def wait_until(condition, timeout=20.0, what="a condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class ShellTestCase(unittest.TestCase):
    pages = {}

    def setUp(self):
        self.display = VirtualDisplay(screen="2560x1800x24").__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.data_home = tempfile.mkdtemp(prefix="truss-data-")
        self.addCleanup(shutil.rmtree, self.data_home, True)
        pages = {"/tressival/frame.html": html("frame")}
        pages.update(self.pages)
        self.server = PageServer(CONFIG["port"], pages).__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)

    def start(self, **kwargs):
        run = Run(self.display, self.data_home, **kwargs)
        self.addCleanup(run.stop)
        return run

    def probe(self, origin, top=True, timeout=30):
        return self.server.wait_for(
            lambda r: r.get("kind") == "probe" and r.get("origin") == origin and r.get("top") == top,
            timeout, "the probe on %s (top %s)" % (origin, top))

    def end(self, run, number=signal.SIGTERM):
        run.signal(number)
        return run.wait()

    def end_by(self, run, how):
        """Ends the run by closing its window ("close") or with the signal `how`; returns its code."""
        if how != "close":
            return self.end(run, how)
        window = [w for w in top_windows(self.display) if w[1] == "Tressival"][0]
        subprocess.run([CONFIG["x_window_tool"], "close", window[0]],
                       env=dict(os.environ, DISPLAY=self.display.display), check=True)
        return run.wait()


class WindowTest(ShellTestCase):
    pages = {"/tressival/": html("start page")}

    def test_one_window_with_its_title_client_area_and_icon(self):
        for scale, size in ((None, (1180, 820)), ("2", (2360, 1640))):
            with self.subTest(scale=scale):
                self.server.clear()
                run = self.start(extra_env={"GDK_SCALE": scale} if scale else None)
                self.probe("http://127.0.0.1:%d" % CONFIG["port"])
                windows = [w for w in top_windows(self.display) if w[1] == "Tressival"]
                self.assertEqual(len(windows), 1, top_windows(self.display))
                self.assertEqual(windows[0][2:], size)
                icon = subprocess.run(["xprop", "-id", windows[0][0], "_NET_WM_ICON"],
                                      env=dict(os.environ, DISPLAY=self.display.display),
                                      capture_output=True, text=True).stdout
                self.assertIn("Icon (16 x 16)", icon)
                if os.environ.get("TRUSS_SCREENSHOT"):
                    subprocess.run([CONFIG["x_window_tool"], "shot", windows[0][0], os.environ["TRUSS_SCREENSHOT"]],
                                   env=dict(os.environ, DISPLAY=self.display.display), check=True)
                self.assertEqual(self.end(run), 0)


def expected_answers(own):
    return {
        "window": {"err": "Command plugin:window|close not allowed by ACL"},
        "tray": {"err": "Command plugin:tray|new not allowed by ACL"},
        "unprefixed": {"err": "Command greet not found" if own else "Command greet not allowed by ACL"},
        "fetch_no_header": {"err": "missing channel id header"},
        "fetch_header": {"err": "data not found"},
    }


class BridgeTest(ShellTestCase):
    pages = {
        "/tressival/": html(REPORT + """
<iframe src="truss://localhost/nested/page"></iframe>
<iframe src="http://localhost:%(port)d/tressival/frame.html"></iframe>
<iframe sandbox="allow-scripts" src="/tressival/frame.html"></iframe>
<script>
whenValue('navigate').then(() => { location.href = 'truss://localhost/'; });
</script>""" % {"port": 0}),
        "/tressival/stale.html": html(REPORT + """<script>
// A request with an earlier start's key, posted as a page would: with an Origin header of its own
// choosing, which the engine must replace with the page's real origin.
value('stale_key').then(key => fetch('truss-ipc://localhost/plugin%3Awindow%7Cclose', {
  method: 'POST', headers: {'Content-Type': 'text/plain', 'Origin': 'truss://localhost'},
  body: JSON.stringify({key: key, cmd: 'plugin:window|close', args: {}, headers: {}})
})).then(r => r.text().then(t => report({kind: 'stale', status: r.status, body: t})),
         e => report({kind: 'stale', error: String(e)}));
</script>"""),
    }

    def setUp(self):
        self.pages = dict(self.pages)
        self.pages["/tressival/"] = (self.pages["/tressival/"][0],
                                     self.pages["/tressival/"][1].replace("localhost:0/", "localhost:%d/" % CONFIG["port"]))
        super().setUp()

    def test_every_frame_of_either_origin_is_judged_by_its_real_origin(self):
        run = self.start()
        remote = "http://127.0.0.1:%d" % CONFIG["port"]
        other_remote = "http://localhost:%d" % CONFIG["port"]
        cases = [
            (remote, True, False),       # the remote start page
            (OWN_ORIGIN, False, True),   # an own-origin frame inside it
            (other_remote, False, False),  # a remote frame of another origin
            ("null", False, False),      # a sandboxed frame: an opaque origin is no own origin
        ]
        for origin, top, own in cases:
            with self.subTest(origin=origin, top=top):
                report = self.probe(origin, top)
                self.assertTrue(report["bridge"])
                self.assertEqual(report["results"], expected_answers(own))
        self.server.values["navigate"] = True
        for origin, top, own in ((OWN_ORIGIN, True, True), (other_remote, False, False)):
            with self.subTest(origin=origin, top=top, within="own origin"):
                self.server.reports[:] = [r for r in self.server.reports
                                          if not (r.get("origin") == origin and r.get("top") == top
                                                  and r.get("href", "").startswith("http://127"))]
                report = self.server.wait_for(
                    lambda r: r.get("kind") == "probe" and r.get("origin") == origin and r.get("top") == top
                    and (origin == OWN_ORIGIN or "truss" not in r.get("href", "x")) and
                    (top or r.get("href", "").endswith("frame.html")), 30, origin)
                self.assertEqual(report["results"], expected_answers(own))
        self.assertEqual(self.end(run), 0)
        self.assertNotIn(WRONG_KEY_LINE, run.stderr())

    def test_a_key_from_another_start_gets_no_answer_and_one_line_without_keys(self):
        first = self.start()
        self.probe("http://127.0.0.1:%d" % CONFIG["port"])
        first_key = first.invoke_key()
        self.assertEqual(self.end(first), 0)

        self.server.pages["/tressival/"] = self.server.pages["/tressival/stale.html"]
        self.server.values["stale_key"] = first_key
        second = self.start()
        stale = self.server.wait_for(lambda r: r.get("kind") == "stale", 30, "the stale-key request")
        second_key = second.invoke_key()
        self.assertNotEqual(first_key, second_key)
        self.assertEqual(stale.get("status"), 204, stale)
        self.assertEqual(stale.get("body"), "")
        # The page's own probe still works after the dropped request.
        self.assertEqual(self.probe("http://127.0.0.1:%d" % CONFIG["port"])["results"], expected_answers(False))
        self.assertEqual(self.end(second), 0)
        err = second.stderr()
        lines = [line for line in err.splitlines() if "invoke key" in line]
        self.assertEqual(lines, [WRONG_KEY_LINE + "http://127.0.0.1:%d" % CONFIG["port"]])
        self.assertNotIn(first_key, err)
        self.assertNotIn(second_key, err)


class OwnOriginTest(ShellTestCase):
    pages = {"/tressival/": html(REPORT + "<script>location.href = 'truss://localhost/';</script>")}

    def test_every_path_answers_the_fallback_page(self):
        run = self.start()
        report = self.server.wait_for(lambda r: r.get("kind") == "assets", 30, "the own origin's answers")
        expected_types = {"/picture.svg": "image/svg+xml"}
        for answer in report["answers"]:
            with self.subTest(path=answer["path"]):
                self.assertEqual(answer.get("status"), 200, answer)
                self.assertEqual(answer["body"], FALLBACK_PAGE)
                self.assertEqual(answer["type"].split(";")[0], expected_types.get(answer["path"], "text/html"))
        self.assertEqual(self.end(run), 0)


STORE = html(REPORT + """<script>
document.cookie = 'login=ada; max-age=31536000; path=/';
localStorage.setItem('login', 'ada');
report({kind: 'stored'});
</script>""")
READ = html(REPORT + """<script>
report({kind: 'read', cookie: document.cookie, local: localStorage.getItem('login')});
</script>""")


class ProfileTest(ShellTestCase):
    pages = {"/tressival/": STORE}

    def profile_folder(self):
        entries = [e for e in os.listdir(self.data_home) if e != "home"]
        self.assertEqual(len(entries), 1, entries)
        self.assertTrue(entries[0].endswith(".tressival.win"), entries)
        return os.path.join(self.data_home, entries[0])

    def test_a_login_survives_a_restart(self):
        first = self.start()
        self.server.wait_for(lambda r: r.get("kind") == "stored")
        self.assertEqual(self.end(first), 0)
        folder = self.profile_folder()
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)

        self.server.pages["/tressival/"] = READ
        second = self.start()
        read = self.server.wait_for(lambda r: r.get("kind") == "read")
        self.assertIn("login=ada", read["cookie"])
        self.assertEqual(read["local"], "ada")
        self.assertEqual(self.end(second), 0)

    def test_two_instances_share_the_profile_and_both_work(self):
        first = self.start()
        self.server.wait_for(lambda r: r.get("kind") == "stored")
        self.server.pages["/tressival/"] = READ
        second = self.start()
        read = self.server.wait_for(lambda r: r.get("kind") == "read")
        self.assertIn("login=ada", read["cookie"])
        self.assertEqual(len(self.probes()), 2)
        self.assertEqual(self.end(second), 0)
        self.assertEqual(self.end(first), 0)

    def probes(self):
        return wait_until(lambda: [r for r in self.server.reports if r.get("kind") == "probe"
                                   and r.get("top") and r.get("results") == expected_answers(False)]
                          if len([r for r in self.server.reports if r.get("kind") == "probe" and r.get("top")]) >= 2
                          else None, 30, "both instances' probes")


class ExitRoadsTest(ShellTestCase):
    pages = {"/tressival/": html("start page")}

    def test_closing_the_window_or_a_quit_signal_ends_with_zero(self):
        for how in ("close", signal.SIGTERM, signal.SIGINT):
            with self.subTest(how=str(how)):
                self.server.clear()
                run = self.start()
                self.probe("http://127.0.0.1:%d" % CONFIG["port"])
                self.assertEqual(self.end_by(run, how), 0, run.stderr())
                self.assertEqual(self.profile_mode(), 0o700)

    def profile_mode(self):
        folder = [e for e in os.listdir(self.data_home) if e.endswith(".tressival.win")][0]
        return stat.S_IMODE(os.stat(os.path.join(self.data_home, folder)).st_mode)

    def test_a_profile_folder_that_cannot_be_made_fails_the_set_up_with_101(self):
        blocked = os.path.join(self.data_home, "blocked")
        with open(blocked, "w"):
            pass
        run = self.start(extra_env={"XDG_DATA_HOME": blocked})
        self.assertEqual(run.wait(), 101)
        lines = run.stderr().splitlines()
        self.assertTrue(any(line.startswith("Failed to setup app: cannot prepare the browser profile folder")
                            for line in lines), lines)
        self.assertEqual(top_windows(self.display), [])

    def test_without_a_display_the_build_step_fails_with_101(self):
        run = self.start(no_display=True)
        self.assertEqual(run.wait(), 101)
        lines = run.stderr().splitlines()
        self.assertTrue(any(line.startswith("error while running truss application: ") for line in lines), lines)
        self.assertEqual(self.server.reports, [])


class FloodTest(ShellTestCase):
    pages = {"/tressival/": html(REPORT + """<script>
const endpoint = 'truss-ipc://localhost/x';
function post(body) {
  return fetch(endpoint, {method: 'POST', body: body, headers: {'Content-Type': 'text/plain'}})
    .then(r => r.status, e => 'error');
}
const bodies = [];
for (let i = 0; i < 2000; ++i) {
  bodies.push(JSON.stringify({key: 'wrongwrongwrongwrong', cmd: 'plugin:window|close', args: {}}));
}
for (let i = 0; i < 100; ++i) {
  bodies.push('{"key": ');
  bodies.push(new Uint8Array([0x7b, 0x22, 0x6b, 0xff, 0xfe, 0x22, 0x7d]));
  bodies.push('[' .repeat(5000));
  bodies.push(JSON.stringify({cmd: 'greet'}));
}
bodies.push('x'.repeat(3 * 1024 * 1024));
const started = performance.now();
Promise.all(bodies.map(post)).then(statuses => {
  const counts = {};
  statuses.forEach(s => { counts[s] = (counts[s] || 0) + 1; });
  return window.__TRUSS__.invoke('greet').then(v => ({ok: v}), e => ({err: e})).then(after =>
    report({kind: 'flood', counts: counts, after: after}));
});
</script>""")}

    def test_a_flood_of_bad_requests_leaves_the_program_responsive(self):
        run = self.start()
        flood = self.server.wait_for(lambda r: r.get("kind") == "flood", 120, "the flood's end")
        self.assertEqual(flood["counts"], {"204": 2401}, flood)
        self.assertEqual(flood["after"], {"err": "Command greet not allowed by ACL"})
        self.assertEqual(self.end(run), 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    with open(args.config) as f:
        CONFIG.update(json.load(f))
    unittest.main(argv=[sys.argv[0], "-v"] + args.tests)


if __name__ == "__main__":
    main()
