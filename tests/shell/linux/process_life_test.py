"""Process-life tests of the shell: how the program ends, with the engine's processes; quit signals from
its first instant; its standard streams when they are closed or lead to a reader that has gone; a
crashed page; and the window's size at the desktop's scale. The test build of the program on a virtual
display, as in window_test.py, whose helpers this file shares. Run through ctest (label "window").

The harness makes itself the subreaper of everything it starts: a process of the program's tree that
outlives the program is re-parented to the harness, where the tests see it (and end it).
"""

import ctypes
import os
import signal
import subprocess
import sys
import shutil
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test  # noqa: E402
from window_test import CONFIG, ShellTestCase, html, top_windows, wait_until  # noqa: E402

REMOTE = "http://127.0.0.1:%d"
# The page reports its load event with the viewport it got, and the time its document began.
LOAD_REPORT = """<script>
addEventListener('load', () => fetch('/report', {method: 'POST', body: JSON.stringify({
  kind: 'load', width: innerWidth, height: innerHeight, began: performance.timeOrigin})}));
</script>"""
# A page that keeps its web process busy in a script, deaf to its view.
BUSY = "<script>setTimeout(() => { for (;;) {} }, 200);</script>"
CRASH_LINE = "truss: the web process of window `main` crashed; reloading its start page"
CRASH_AGAIN_LINE = "truss: the web process of window `main` crashed again; reloading its start page in "
CONTEXT_FAILURE_LINE_SIZE = 55
EPIPE = 32


def become_subreaper():
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def processes():
    """pid -> (parent pid, state, command name) of every process now visible, zombies included."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name, "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        open_paren, close_paren = stat.find("("), stat.rfind(")")
        fields = stat[close_paren + 2:].split()
        table[int(name)] = (int(fields[1]), fields[0], stat[open_paren + 1:close_paren])
    return table


def blocked_signals(pid):
    """The signals that process `pid` blocks."""
    with open("/proc/%d/status" % pid) as f:
        mask = int(next(line for line in f if line.startswith("SigBlk:")).split()[1], 16)
    return {number for number in range(1, 65) if mask & (1 << (number - 1))}


def descendants(root):
    """{pid: command name} of every process below `root`."""
    table = processes()
    found, todo = {}, [root]
    while todo:
        parent = todo.pop()
        for pid, (ppid, _, name) in table.items():
            if ppid == parent and pid not in found:
                found[pid] = name
                todo.append(pid)
    return found


class LifeTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        # Children of the harness itself before the program starts: the display.
        self.own = set(self.children_of_harness())

    @staticmethod
    def children_of_harness():
        me = os.getpid()
        return {pid: entry for pid, entry in processes().items() if entry[0] == me}

    def strays(self, program_pid=None):
        """Processes of the program's tree that outlived it: they are the harness's children now."""
        return {pid: entry for pid, entry in self.children_of_harness().items()
                if pid not in self.own and pid != program_pid}

    def assert_nothing_left(self, run, after=0.1):
        """Once the program has ended: `after` seconds later, nothing of its tree is left, not even a
        process that has ended and was not reaped."""
        time.sleep(after)
        strays = self.strays(run.process.pid)
        for pid in strays:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.assertEqual(strays, {})

    @staticmethod
    def web_process(run, other_than=()):
        """The pid of the program's web process (one not in `other_than`)."""
        return wait_until(lambda: next((pid for pid, name in descendants(run.process.pid).items()
                                        if name == "WebKitWebProces" and pid not in other_than), None),
                          20, "a web process")

    def launch(self, env=None, program=None, stderr=None, close_fds_in_child=(), probe=False):
        """A run of a program with its standard error as given; with `probe`, the stream probe is
        preloaded into it and its record is returned by `probe_record`."""
        env = dict(env or {})
        if probe:
            self.probe_path = tempfile.mktemp(prefix="truss-probe-")
            self.addCleanup(lambda: os.path.exists(self.probe_path) and os.unlink(self.probe_path))
            env.update(LD_PRELOAD=CONFIG["stream_probe"], TRUSS_STREAM_PROBE=self.probe_path)

        def close_in_child():
            for fd in close_fds_in_child:
                os.close(fd)

        full_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_SCALE")}
        full_env.update(DISPLAY=self.display.display, XDG_DATA_HOME=self.data_home,
                        HOME=os.path.join(self.data_home, "home"))
        full_env.pop("XDG_RUNTIME_DIR", None)
        full_env.update(env)
        full_env = {k: v for k, v in full_env.items() if v is not None}
        process = subprocess.Popen([program or CONFIG["program"]], env=full_env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr, preexec_fn=close_in_child,
                                   start_new_session=True)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process

    def probe_record(self):
        """(writes to descriptor 2 as (result, errno, text), {descriptor: target} at the end)."""
        with open(self.probe_path, "rb") as f:
            data = f.read()
        writes, targets = [], {}
        while data:
            line, _, data = data.partition(b"\n")
            words = line.decode("utf-8", "replace").split(" ", 3)
            if words[0] == "write":
                size = int(words[3])
                writes.append((int(words[1]), int(words[2]), data[:size].decode("utf-8", "replace")))
                data = data[size + 1:]
            elif words[0] == "fd":
                targets[int(words[1])] = line.decode().split(" ", 2)[2]
        return writes, targets

    def blocked_data_home(self):
        """A data folder in which the profile folder cannot be made: the set-up fails."""
        blocked = os.path.join(self.data_home, "blocked")
        with open(blocked, "w"):
            pass
        return blocked


class EndTest(LifeTestCase):
    pages = {"/tressival/": html(LOAD_REPORT + BUSY)}

    def test_a_busy_page_ends_with_the_program_on_every_road(self):
        for how in ("close", signal.SIGTERM, signal.SIGINT):
            with self.subTest(how=str(how)):
                self.server.clear()
                run = self.start()
                self.server.wait_for(lambda r: r.get("kind") == "load", 30, "the load event")
                web = self.web_process(run)
                # Busy in the page's endless script.
                wait_until(lambda: processes().get(web, (0, "", ""))[1] == "R", 10, "the busy web process")
                # The first stage's hold on the quit signals is not passed on: neither the program nor
                # the engine's processes block them.
                for pid in [run.process.pid] + list(descendants(run.process.pid)):
                    self.assertFalse(blocked_signals(pid) & {signal.SIGINT, signal.SIGTERM}, pid)
                self.assertEqual(self.end_by(run, how), 0, run.stderr())
                self.assert_nothing_left(run)


class EarlySignalTest(LifeTestCase):
    pages = {"/tressival/": html(LOAD_REPORT)}

    def test_a_quit_signal_during_start_up_takes_the_quit_road(self):
        # From just after exec, through the loading of the libraries, the context build, the toolkit's
        # start and the first window, to the engine's processes being launched.
        for number, delay in ((signal.SIGTERM, 0.05), (signal.SIGINT, 0.05), (signal.SIGTERM, 0.15),
                              (signal.SIGTERM, 0.3), (signal.SIGINT, 0.6), (signal.SIGTERM, 1.0),
                              (signal.SIGINT, 1.5)):
            with self.subTest(signal=number.name, delay=delay):
                run = self.start()
                time.sleep(delay)
                run.signal(number)
                self.assertEqual(run.wait(), 0, run.stderr())
                self.assert_nothing_left(run)

    def test_a_quit_signal_while_ending_changes_nothing(self):
        run = self.start()
        self.server.wait_for(lambda r: r.get("kind") == "load", 30, "the load event")
        run.signal(signal.SIGTERM)
        for _ in range(20):
            try:
                run.signal(signal.SIGTERM)
                run.signal(signal.SIGINT)
            except ProcessLookupError:
                break
            time.sleep(0.005)
        self.assertEqual(run.wait(), 0, run.stderr())
        self.assert_nothing_left(run)


class FirstStageTest(LifeTestCase):
    def test_without_the_program_proper_beside_it_the_start_fails_with_101(self):
        folder = tempfile.mkdtemp(prefix="truss-first-stage-")
        self.addCleanup(shutil.rmtree, folder, True)
        alone = os.path.join(folder, "tressival")
        shutil.copy(CONFIG["program"], alone)
        process = self.launch(program=alone, stderr=subprocess.PIPE)
        _, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 101)
        self.assertEqual(err.decode(), "cannot start %s/../lib/tressival/tressival: No such file or directory\n" % folder)


class StreamsTest(LifeTestCase):
    pages = {"/tressival/": html(LOAD_REPORT)}

    def test_closed_standard_streams_are_kept_off_the_display_connection(self):
        # A failing set-up: the display is open when the failure is written.
        for closed in ((2,), (0, 1, 2), (1,)):
            with self.subTest(closed=closed):
                process = self.launch(env={"XDG_DATA_HOME": self.blocked_data_home()},
                                      close_fds_in_child=closed, probe=True)
                self.assertEqual(process.wait(timeout=30), 101)
                _, targets = self.probe_record()
                self.assertEqual({fd: targets.get(fd) for fd in closed}, {fd: "/dev/null" for fd in closed})
                for fd in (0, 1, 2):
                    self.assertFalse(targets[fd].startswith("socket:"), (fd, targets[fd]))

    def test_a_gone_reader_of_standard_error_ends_with_101_not_a_signal(self):
        blocked = self.blocked_data_home()
        # (road, program, environment, a text each of whose writes fails with EPIPE, in order)
        roads = (
            ("context build", CONFIG["bad_start_page_build"], {"DISPLAY": None},
             ["' failed at src/context/", "x" * CONTEXT_FAILURE_LINE_SIZE,
              "thread 'main' failed at src/startup/context_build_thread.cpp:"]),
            ("build step", CONFIG["program"], {"DISPLAY": None, "GDK_BACKEND": "x11"},
             ["error while running truss application: "]),
            ("set-up", CONFIG["program"], {"XDG_DATA_HOME": blocked}, ["Failed to setup app: "]),
        )
        for road, program, env, failed_writes in roads:
            with self.subTest(road=road):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    process = self.launch(env=env, program=program, stderr=write_end, probe=True)
                finally:
                    os.close(write_end)
                self.assertEqual(process.wait(timeout=30), 101)
                writes, _ = self.probe_record()
                self.assertEqual(len(writes), len(failed_writes), writes)
                for (result, error, text), expected in zip(writes, failed_writes):
                    self.assertEqual((result, error), (-1, EPIPE), text)
                    if expected == "x" * CONTEXT_FAILURE_LINE_SIZE:
                        self.assertEqual(len(text), CONTEXT_FAILURE_LINE_SIZE, text)
                    else:
                        self.assertIn(expected, text)
                if road == "context build":
                    # The fixed line could not be written: the failed-printing road.
                    self.assertIn("\nfailed printing to stderr: ", writes[-1][2])


class CrashTest(LifeTestCase):
    pages = {"/tressival/": html(LOAD_REPORT)}

    def loads(self):
        return [r for r in self.server.reports if r.get("kind") == "load"]

    def test_a_killed_web_process_is_logged_and_its_page_loaded_again_at_most_once_in_a_while(self):
        run = self.start()
        self.server.wait_for(lambda r: r.get("kind") == "load", 30, "the load event")
        first = self.web_process(run)
        os.kill(first, signal.SIGKILL)
        killed_at = time.monotonic()
        wait_until(lambda: len(self.loads()) >= 2, 30, "the load event after the crash")
        self.assertIn(CRASH_LINE, run.stderr().splitlines())

        # A second crash right after that reload: logged, and the page loaded again only once the
        # interval since the last reload is over, not at once.
        second = self.web_process(run, other_than={first})
        os.kill(second, signal.SIGKILL)
        wait_until(lambda: any(line.startswith(CRASH_AGAIN_LINE) for line in run.stderr().splitlines()), 20,
                   "the second crash's line")
        wait_until(lambda: len(self.loads()) >= 3, 30, "the load event after the second crash")
        self.assertGreaterEqual(time.monotonic() - killed_at, 5.0)
        self.assertEqual(len(self.loads()), 3)
        self.assertEqual(self.end(run), 0)
        self.assert_nothing_left(run)


class ScaleTest(LifeTestCase):
    pages = {"/tressival/": html(LOAD_REPORT)}

    def set_dpi(self, dpi):
        env = dict(os.environ, DISPLAY=self.display.display)
        if dpi is None:
            subprocess.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"], env=env, check=True)
        else:
            # What xrdb does with "Xft.dpi: <dpi>": the resources live in this property of the root.
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                            "Xft.dpi:\t%d\n" % dpi], env=env, check=True)

    def test_the_page_gets_1180_by_820_css_pixels_at_every_desktop_scale(self):
        # (Xft.dpi, GDK_SCALE, the window's size in device pixels)
        for dpi, scale, device in ((96, None, (1180, 820)), (120, None, (1475, 1025)),
                                   (144, None, (1770, 1230)), (None, "2", (2360, 1640))):
            with self.subTest(dpi=dpi, scale=scale):
                self.server.clear()
                self.set_dpi(dpi)
                run = self.start(extra_env={"GDK_SCALE": scale} if scale else None)
                load = self.server.wait_for(lambda r: r.get("kind") == "load", 30, "the load event")
                self.assertEqual((load["width"], load["height"]), (1180, 820))
                windows = [w for w in top_windows(self.display) if w[1] == "Tressival"]
                self.assertEqual([w[2:] for w in windows], [device])
                self.assertEqual(self.end(run), 0)


if __name__ == "__main__":
    become_subreaper()
    window_test.main()
