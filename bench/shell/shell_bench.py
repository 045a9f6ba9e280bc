#!/usr/bin/env python3
"""Whole-process benchmarks of Tressival's window shell against the least WebKitGTK program.

Two phases, each one interleaved run of rounds (Tressival, minimal, Tressival, minimal, ...), so that
whatever else the machine does falls on both alike:

  load       the time from exec to the start page's load event (the page reports its load event to
             the local server; the time the report arrives is taken), and the proportional set size
             (PSS) of the whole process tree at that moment: the program and every descendant, the
             engine's web and network processes and their sandbox helpers included. Two cases, in
             the same interleaved run: a first start (no profile yet), and a start on the profile
             that the program's own first start of the round left (the everyday case).
  roundtrip  a page sends a few thousand refused bridge requests one after another, through
             window.__TRUSS__.invoke in Tressival and through each of the engine's own page-to-native
             round trips in the minimal program, and reports microseconds per round trip.

Every run gets a fresh, empty XDG_DATA_HOME (and cache and config folders), or the one its program's
first start of the round left, a fresh page token, and a bounded time. The harness starts its own Xvfb unless told to use a display, serves the pages from
127.0.0.1 only, and ends every process it started, the programs' descendants included, even when a run
or the harness itself fails.

Usage (from a release build; see README.md):
  python3 bench/shell/shell_bench.py --config build/release/bench/shell/shell_bench.json
"""

import argparse
import ctypes
import json
import os
import random
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from page_server import PageServer  # noqa: E402  (the shell tests' local page server)
from virtual_display import DisplayError, VirtualDisplay  # noqa: E402

HOST = "127.0.0.1"
START_PATH = "/tressival/"
COMMAND = "plugin:window|title"
REFUSAL = "Command plugin:window|title not allowed by ACL"
GOALS = {"load_ms": 1.03, "pss_mib": 1.03, "round_trip_us": 1.10}
# Hard bounds, whatever the options say.
MAX_ROUNDS = 200
MAX_ITERATIONS = 100_000
# Requests per timed batch of a round-trip run. The engine's page clock ticks in whole milliseconds, so a
# batch must last well over that; a run's figure is the median of its batches.
ROUND_TRIP_BATCH = 300
STOP_GRACE_S = 5.0

LOAD_PAGE = """<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Start page</title>
<link rel="stylesheet" href="/tressival/bench.css">
<script src="/tressival/bench.js"></script>
</head>
<body>
<h1>Start page</h1>
<p>A small page with one style sheet and one script, the same for every program measured.</p>
<script>
addEventListener("load", () => {
  const nav = performance.getEntriesByType("navigation")[0] || {};
  fetch("/report", {method: "POST", keepalive: true, body: JSON.stringify({
    token: "@TOKEN@", time_origin_ms: performance.timeOrigin,
    response_end_ms: nav.responseEnd, load_event_ms: nav.loadEventStart})});
});
</script>
</body>
</html>
"""

LOAD_CSS = "body { font: 16px sans-serif; margin: 2em; color: #222; } h1 { font-size: 1.6em; }\n"
LOAD_JS = "document.documentElement.dataset.scriptRan = 'yes';\n"

ROUND_TRIP_PAGE = """<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Bridge round trip</title></head>
<body>
<p>Measuring the bridge round trip.</p>
<script>
addEventListener("load", async () => {
  const TOKEN = "@TOKEN@", ITERATIONS = @ITERATIONS@, WARMUP = @WARMUP@, BATCH = @BATCH@;
  const COMMAND = @COMMAND@, EXPECTED = @REFUSAL@;
  const via = new URLSearchParams(location.search).get("via") || "truss";
  const report = (result) => fetch("/report", {method: "POST", keepalive: true,
    body: JSON.stringify(Object.assign({token: TOKEN, via}, result))});
  const text = (e) => typeof e === "string" ? e
    : (e && typeof e.message === "string" ? e.message : String(e));
  let call;
  if (via === "truss") {
    if (!window.__TRUSS__ || typeof window.__TRUSS__.invoke !== "function")
      return report({error: "window.__TRUSS__.invoke is missing"});
    call = () => window.__TRUSS__.invoke(COMMAND, {});
  } else if (via === "reply") {
    call = () => window.webkit.messageHandlers.bench.postMessage(COMMAND);
  } else if (via === "message") {
    const pending = new Map();
    let next = 0;
    window.__benchSettle = (id, refusal) => { const reject = pending.get(id); pending.delete(id); reject(refusal); };
    call = () => new Promise((resolve, reject) => {
      const id = next++;
      pending.set(id, reject);
      window.webkit.messageHandlers.bench.postMessage({id, command: COMMAND});
    });
  } else if (via === "extension") {
    if (typeof window.__benchExtension !== "function") return report({error: "window.__benchExtension is missing"});
    call = () => new Promise((resolve, reject) => window.__benchExtension(COMMAND, resolve, reject));
  } else if (via === "scheme") {
    call = async () => {
      const response = await fetch("bench-ipc://localhost/", {method: "POST", body: COMMAND});
      const body = await response.text();
      if (!response.ok) throw body;
      return body;
    };
  } else {
    return report({error: "unknown bridge " + via});
  }
  // The refusal text of one request, or a note that it was not refused.
  const once = async () => {
    try { const value = await call(); return "resolved with " + JSON.stringify(value); }
    catch (e) { return text(e); }
  };
  try {
    for (let i = 0; i < WARMUP; i++) {
      const got = await once();
      if (got !== EXPECTED) return report({error: "request " + i + " answered: " + got});
    }
    // Timed in batches, so that a burst of other work on the machine spoils one batch, not the run.
    const batches = [];
    for (let done = 0; done < ITERATIONS; ) {
      const size = Math.min(BATCH, ITERATIONS - done);
      const start = performance.now();
      for (let i = 0; i < size; i++) {
        const got = await once();
        if (got !== EXPECTED) return report({error: "request " + (WARMUP + done + i) + " answered: " + got});
      }
      batches.push((performance.now() - start) * 1000 / size);
      done += size;
    }
    report({iterations: ITERATIONS, batch_us: batches});
  } catch (e) {
    report({error: text(e)});
  }
});
</script>
</body>
</html>
"""


class BenchError(Exception):
    """A run that did not give its figure; the whole benchmark stops on it."""


# ---------------------------------------------------------------------------------------------------
# Processes


def become_subreaper():
    """Orphans of the programs (a helper whose parent died first) become our children, so none escapes
    the clean-up."""
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def process_table():
    """pid -> (parent pid, state, command name) of every process now visible, zombies included."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        # The command name is in parentheses and may itself hold spaces and parentheses.
        open_paren, close_paren = stat.find("("), stat.rfind(")")
        fields = stat[close_paren + 2:].split()
        if open_paren < 0 or close_paren < 0 or len(fields) < 2:
            continue
        table[int(name)] = (int(fields[1]), fields[0], stat[open_paren + 1:close_paren])
    return table


def process_tree(root, table=None):
    """The root and all its living descendants, as {pid: command name}."""
    table = process_table() if table is None else table
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    tree, todo = {}, [root]
    while todo:
        pid = todo.pop()
        if pid in table and pid not in tree and table[pid][1] != "Z":
            tree[pid] = table[pid][2]
            todo.extend(children.get(pid, []))
    return tree


def memory_kib(pid):
    """(Pss, Private_Clean + Private_Dirty) of one process in KiB, or None when it has gone."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in ("Pss", "Private_Clean", "Private_Dirty"):
                    fields[name] = int(rest.split()[0])
    except (OSError, ValueError, IndexError):
        return None
    if "Pss" not in fields:
        return None
    return fields["Pss"], fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)


def tree_memory(root):
    """Whole-tree PSS in KiB with the PSS of each kind of process, and the tree's private memory (USS).
    The PSS of a shared library's pages falls as other programs on the machine map them too; the
    private memory does not, and so tells the programs' own cost apart from the machine's company."""
    pss, uss, by_kind = 0, 0, {}
    for pid, name in process_tree(root).items():
        kib = memory_kib(pid)
        if kib is None:
            continue
        pss += kib[0]
        uss += kib[1]
        by_kind[name] = by_kind.get(name, 0) + kib[0]
    return pss, uss, by_kind


def orphans(table, exclude):
    """Processes that were reparented to the harness (it is their subreaper) and that it did not start."""
    me = os.getpid()
    return {pid for pid, (ppid, _, _) in table.items() if ppid == me and pid not in exclude}


def living(pids, table):
    return {pid for pid in pids if pid in table and table[pid][1] != "Z"}


def reap(pids):
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def stop_tree(proc, keep):
    """Ends a program and everything it started: SIGTERM first (so the program can close its profile),
    then SIGKILL for whatever is left after a grace period. Returns once all of it is gone: True when
    SIGTERM was enough."""
    exclude = keep | {proc.pid}
    seen = set(process_tree(proc.pid))
    if proc.poll() is None:
        proc.terminate()
    deadline = time.monotonic() + STOP_GRACE_S
    while True:
        table = process_table()
        if proc.poll() is None:
            seen |= set(process_tree(proc.pid, table))
        stray = orphans(table, exclude)
        reap(stray)
        left = living((seen | stray) - {proc.pid}, table)
        if proc.poll() is not None and not left:
            return True
        if time.monotonic() > deadline:
            break
        time.sleep(0.02)
    # Out of patience: the process group, the tree as last seen, and every orphan.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    for pid in left | {proc.pid}:
        try:
            os.kill(pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    proc.wait(timeout=STOP_GRACE_S)
    deadline = time.monotonic() + STOP_GRACE_S
    while time.monotonic() < deadline:
        table = process_table()
        stray = orphans(table, exclude)
        reap(stray)
        if not living(seen | stray, table):
            return False
        time.sleep(0.02)
    raise BenchError(f"processes {sorted(living(seen, process_table()))} outlived SIGKILL")


def kill_orphans(keep):
    """The last clean-up: whatever still hangs on to the harness goes with it."""
    for pid in orphans(process_table(), keep):
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


# ---------------------------------------------------------------------------------------------------
# Pages


@dataclass
class Page:
    """The start page of one run. Its token ties the page's report to the run."""

    kind: str  # "load" or "roundtrip"
    token: str = field(default_factory=lambda: os.urandom(12).hex())
    iterations: int = 0
    warmup: int = 0

    def html(self):
        if self.kind == "load":
            return LOAD_PAGE.replace("@TOKEN@", self.token)
        return (ROUND_TRIP_PAGE.replace("@TOKEN@", self.token)
                .replace("@ITERATIONS@", str(self.iterations)).replace("@WARMUP@", str(self.warmup))
                .replace("@BATCH@", str(ROUND_TRIP_BATCH))
                .replace("@COMMAND@", json.dumps(COMMAND)).replace("@REFUSAL@", json.dumps(REFUSAL)))


def page_server(port):
    """The shell tests' page server, with the load page's two subresources; each run puts its own
    start page in."""
    return PageServer(port, {START_PATH + "bench.css": ("text/css", LOAD_CSS),
                             START_PATH + "bench.js": ("text/javascript", LOAD_JS)})


# ---------------------------------------------------------------------------------------------------
# Runs


@dataclass
class Program:
    label: str
    argv: list  # "{url}" in any argument is replaced by the start page's URL


@dataclass
class Bench:
    server: PageServer
    display: str
    port: int
    timeout_s: float
    keep: set  # processes of the harness's own (Xvfb) that clean-up must leave alone
    verbose: bool

    def url(self):
        return f"http://{HOST}:{self.port}{START_PATH}"

    def run(self, program, page, home=None):
        """Starts the program on a fresh profile, or in `home` with the profile that an earlier run
        there left, waits for its page's report and measures the tree. Returns (seconds from exec to
        the report, wall-clock time of the exec, report, and for a load run the tree's (PSS KiB, USS
        KiB, PSS KiB by kind))."""
        if home is None:
            with tempfile.TemporaryDirectory(prefix="shell-bench-") as fresh:
                return self.run(program, page, fresh)
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(DISPLAY=self.display, GDK_BACKEND="x11")
        for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                         ("XDG_CONFIG_HOME", "config")):
            env[var] = os.path.join(home, sub)
            os.makedirs(env[var], 0o700, exist_ok=True)
        argv = [arg.replace("{url}", self.url()) for arg in program.argv]
        log_path = os.path.join(home, f"output-{page.token}.log")
        self.server.clear()
        self.server.pages[START_PATH] = ("text/html; charset=utf-8", page.html())
        with open(log_path, "wb") as log:
            started, started_wall = time.monotonic(), time.time()
            proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    start_new_session=True)
            try:
                report, arrived_at = self.wait_for_report(proc, page, program, started, log_path)
                memory = tree_memory(proc.pid) if page.kind == "load" else None
            finally:
                del self.server.pages[START_PATH]
                if not stop_tree(proc, self.keep):
                    print(f"    note: {program.label} or its children outlived SIGTERM by "
                          f"{STOP_GRACE_S:g} s and were killed", flush=True)
        if self.verbose:
            sys.stderr.write(self.tail(log_path))
        return arrived_at - started, started_wall, report, memory

    def wait_for_report(self, proc, page, program, started, log_path):
        """The run's report and the time it arrived; a program that ends or stays silent fails the run."""
        deadline = started + self.timeout_s
        while True:
            try:
                report = self.server.wait_for(lambda r: isinstance(r, dict) and r.get("token") == page.token,
                                              timeout=0.01)
                return report, time.monotonic()
            except AssertionError:
                pass  # not yet
            if proc.poll() is not None:
                raise BenchError(f"{program.label} ended with code {proc.returncode} before its page reported"
                                 f"{self.tail(log_path)}")
            if time.monotonic() > deadline:
                raise BenchError(f"{program.label}: no report within {self.timeout_s:g} s{self.tail(log_path)}")

    @staticmethod
    def tail(path, lines=15):
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace").strip().splitlines()[-lines:]
        except OSError:
            return ""
        return "".join("\n    | " + line for line in text) if text else ""


# ---------------------------------------------------------------------------------------------------
# Figures


def bootstrap_ratio_interval(subject, reference, rounds=2000, seed=7):
    """A 95% interval of median(subject) / median(reference), by resampling each side."""
    rng = random.Random(seed)
    ratios = sorted(statistics.median(rng.choices(subject, k=len(subject)))
                    / statistics.median(rng.choices(reference, k=len(reference))) for _ in range(rounds))
    return ratios[int(0.025 * rounds)], ratios[int(0.975 * rounds) - 1]


def summarise(name, unit, goal, subject, reference, subject_label, reference_label):
    ratio = statistics.median(subject) / statistics.median(reference)
    low, high = bootstrap_ratio_interval(subject, reference)
    if goal is None:
        verdict = "no goal of its own"
    else:
        missed = f"missed by {100 * (ratio / goal - 1):.2f}%"
        verdict = f"goal at most {goal:.2f}: " + ("met" if ratio <= goal else missed)
    print(f"  {name} ({unit})")
    for label, values in ((subject_label, subject), (reference_label, reference)):
        print(f"    {label:<20} median {statistics.median(values):10.2f}   "
              f"min {min(values):10.2f}   max {max(values):10.2f}")
    # Neighbouring runs share the machine's mood: the median of each round's own ratio shrugs off load
    # that comes and goes over the minutes of the whole run.
    paired = statistics.median(s / r for s, r in zip(subject, reference))
    print(f"    ratio {ratio:.3f} (95% interval {low:.3f} to {high:.3f}; median of the rounds' own ratios "
          f"{paired:.3f}); {verdict}")
    return {"unit": unit, "subject": subject, "reference": reference, "ratio": ratio,
            "ratio_interval": [low, high], "paired_ratio": paired, "goal": goal,
            "met": None if goal is None else ratio <= goal}


# The two starts of the load phase: on no profile yet, and on the profile that the first start left
# (the everyday case).
LOAD_CASES = (("first", "first start, no profile yet"),
              ("again", "start with the profile an earlier run left"))


def load_phase(bench, subject, minimal, rounds, warmup):
    """Each round: the first start of each program, each in a fresh folder, then a start of each in the
    folder its own first start left; so every program meets the same profile state as the other."""
    samples = {case: {subject.label: [], minimal.label: []} for case, _ in LOAD_CASES}
    for index in range(warmup + rounds):
        with tempfile.TemporaryDirectory(prefix="shell-bench-") as top:
            homes = {p.label: os.path.join(top, str(n)) for n, p in enumerate((subject, minimal))}
            for case, _ in LOAD_CASES:
                for program in (subject, minimal):
                    load_run(bench, program, homes[program.label], case, index, warmup, samples[case])
    return samples


def load_run(bench, program, home, case, index, warmup, samples):
    os.makedirs(home, 0o700, exist_ok=True)
    elapsed, started_wall, report, (pss, uss, by_kind) = bench.run(program, Page("load"), home)
    if index < warmup:
        return
    # The page's own clock splits the time: up to the navigation's start (process, toolkit and
    # engine start-up, the shell's own work) and from there to the load event (the page, with
    # whatever scripts the program puts into it).
    origin_ms, load_event_ms = report.get("time_origin_ms"), report.get("load_event_ms")
    page_clock = all(isinstance(v, (int, float)) for v in (origin_ms, load_event_ms))
    samples[program.label].append({
        "load_ms": elapsed * 1000, "pss_mib": pss / 1024, "uss_mib": uss / 1024,
        "navigation_start_ms": origin_ms - started_wall * 1000 if page_clock else None,
        "page_load_ms": load_event_ms if page_clock else None,
        "pss_mib_by_kind": {k: v / 1024 for k, v in by_kind.items()}})
    print(f"    round {index - warmup + 1:>3} {case:<5} {program.label:<20} {elapsed * 1000:8.1f} ms "
          f"{pss / 1024:8.1f} MiB", flush=True)


def print_load(samples, subject, minimal, title):
    print(f"\nload phase, {title}: {len(samples[subject.label])} rounds")
    results = {}
    for key, name, unit in (("load_ms", "exec to load event", "ms"), ("pss_mib", "whole-tree PSS", "MiB"),
                            ("uss_mib", "whole-tree private memory (USS), beside the PSS", "MiB")):
        results[key] = summarise(name, unit, GOALS.get(key), [s[key] for s in samples[subject.label]],
                                 [s[key] for s in samples[minimal.label]], subject.label, minimal.label)
    print("  the load time split by the page's clock (median ms)")
    for label in (subject.label, minimal.label):
        split = [(s["navigation_start_ms"], s["page_load_ms"]) for s in samples[label]
                 if s["page_load_ms"] is not None]
        if split:
            print(f"    {label:<20} exec to navigation start {statistics.median(a for a, _ in split):8.1f}, "
                  f"navigation start to load event {statistics.median(b for _, b in split):8.1f}")
    print("  PSS by process (median MiB)")
    for label in (subject.label, minimal.label):
        kinds = sorted({k for s in samples[label] for k in s["pss_mib_by_kind"]})
        parts = [f"{k} {statistics.median([s['pss_mib_by_kind'].get(k, 0.0) for s in samples[label]]):.1f}"
                 for k in kinds]
        print(f"    {label:<20} " + ", ".join(parts))
    return results


def round_trip_phase(bench, subject, minimal_path, references, rounds, iterations, warmup):
    programs = [subject] + [Program(f"minimal ({via})", [minimal_path, f"--bridge={via}", "{url}?via=" + via])
                            for via in references]
    samples = {p.label: [] for p in programs}
    for index in range(rounds):
        # Each round starts one program further on, so that none always follows the same neighbour.
        for program in programs[index % len(programs):] + programs[:index % len(programs)]:
            _, _, report, _ = bench.run(program, Page("roundtrip", iterations=iterations, warmup=warmup))
            batches = report.get("batch_us")
            if "error" in report or not batches or not all(isinstance(b, (int, float)) for b in batches):
                raise BenchError(f"{program.label}: the round-trip page failed: {report.get('error', report)}")
            samples[program.label].append(statistics.median(batches))
            print(f"    round {index + 1:>3} {program.label:<20} {statistics.median(batches):8.2f} us "
                  f"(batches {min(batches):.1f} to {max(batches):.1f})", flush=True)
    return samples


def print_round_trip(samples, subject, iterations):
    print(f"\nround-trip phase: {len(samples[subject.label])} rounds of {iterations} refused requests")
    references = {label: values for label, values in samples.items() if label != subject.label}
    fastest = min(references, key=lambda label: statistics.median(references[label]))
    subject_median = statistics.median(samples[subject.label])
    for label, values in references.items():
        print(f"    {label:<20} median {statistics.median(values):10.2f} us; "
              f"{subject.label} takes {subject_median / statistics.median(values):.3f} times as long")
    return {"fastest_reference": fastest,
            "round_trip_us": summarise("round trip against the fastest reference", "us per round trip",
                                       GOALS["round_trip_us"], samples[subject.label], references[fastest],
                                       subject.label, fastest)}


# ---------------------------------------------------------------------------------------------------


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--config", help="shell_bench.json of a build (gives --subject, --minimal and --port)")
    p.add_argument("--subject", help="command of the program under test, as one shell-quoted string; "
                                     "{url} stands for the start page, {minimal} for the minimal program")
    p.add_argument("--label", default=None, help="name of the program under test in the report")
    p.add_argument("--minimal", help="path of bench_minimal_webview")
    p.add_argument("--port", type=int, help="port of the start page (the one compiled into the subject)")
    p.add_argument("--phases", default="load,roundtrip", help="load, roundtrip or both (default)")
    p.add_argument("--rounds", type=int, default=20, help="measured rounds of the load phase")
    p.add_argument("--warmup-rounds", type=int, default=1, help="unmeasured rounds before them")
    p.add_argument("--round-trip-rounds", type=int, default=8)
    p.add_argument("--iterations", type=int, default=3000, help="timed requests per round-trip run")
    p.add_argument("--warmup-iterations", type=int, default=300, help="untimed requests before them")
    p.add_argument("--references", default="reply,message,scheme,extension",
                   help="the minimal program's round trips to measure; the fastest is the reference")
    p.add_argument("--timeout", type=float, default=60.0, help="seconds a run may take")
    p.add_argument("--use-display", action="store_true", help="use $DISPLAY instead of an own Xvfb")
    p.add_argument("--json", help="also write every sample and figure to this file")
    p.add_argument("--verbose", action="store_true", help="show each program's output")
    args = p.parse_args()
    if args.config:
        with open(args.config) as f:
            config = json.load(f)
        if args.subject is None:
            args.subject = shlex.quote(config["subject"])
            args.label = args.label or "tressival"
        args.minimal = args.minimal or config["minimal"]
        args.port = args.port or config["port"]
    if not (args.subject and args.minimal and args.port):
        p.error("give --config, or --subject, --minimal and --port")
    for name, limit in (("rounds", MAX_ROUNDS), ("warmup_rounds", MAX_ROUNDS), ("round_trip_rounds", MAX_ROUNDS),
                        ("iterations", MAX_ITERATIONS), ("warmup_iterations", MAX_ITERATIONS)):
        value = getattr(args, name)
        if not 0 <= value <= limit or (value == 0 and name in ("rounds", "round_trip_rounds", "iterations")):
            p.error(f"--{name.replace('_', '-')} must be between 1 and {limit}")
    if not 1 <= args.timeout <= 600:
        p.error("--timeout must be between 1 and 600 seconds")
    args.phases = {phase.strip() for phase in args.phases.split(",") if phase.strip()}
    if not args.phases or args.phases - {"load", "roundtrip"}:
        p.error("--phases takes load, roundtrip or both")
    args.references = [via.strip() for via in args.references.split(",") if via.strip()]
    if not args.references or set(args.references) - {"reply", "message", "scheme", "extension"}:
        p.error("--references takes reply, message, scheme and extension")
    return args


def main():
    args = parse_args()
    # A SIGTERM to the harness unwinds like Ctrl-C, through every clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    become_subreaper()
    subject_argv = [arg.replace("{minimal}", args.minimal) for arg in shlex.split(args.subject)]
    subject = Program(args.label or "subject", subject_argv)
    minimal = Program("minimal", [args.minimal, "{url}"])
    if subject.label == minimal.label:
        raise SystemExit("the program under test needs a label other than " + minimal.label)
    results = {"rounds": args.rounds, "round_trip_rounds": args.round_trip_rounds, "iterations": args.iterations}
    try:
        with page_server(args.port) as server:
            display = None
            if args.use_display:
                display = os.environ.get("DISPLAY")
                if not display:
                    raise BenchError("--use-display given but DISPLAY is not set")
            with (VirtualDisplay() if display is None else _NoDisplay(display)) as xvfb:
                keep = {xvfb.proc.pid} if xvfb.proc is not None else set()
                bench = Bench(server, xvfb.display, args.port, args.timeout, keep, args.verbose)
                print(f"{subject.label} against the minimal WebKitGTK program, display {xvfb.display}, "
                      f"start page {bench.url()}", flush=True)
                if "load" in args.phases:
                    print(f"\nload phase: {args.warmup_rounds} warm-up and {args.rounds} measured rounds")
                    samples = load_phase(bench, subject, minimal, args.rounds, args.warmup_rounds)
                    results["load"] = {case: {"samples": samples[case],
                                              **print_load(samples[case], subject, minimal, title)}
                                       for case, title in LOAD_CASES}
                if "roundtrip" in args.phases:
                    print(f"\nround-trip phase: {args.round_trip_rounds} rounds")
                    samples = round_trip_phase(bench, subject, args.minimal, args.references,
                                               args.round_trip_rounds, args.iterations, args.warmup_iterations)
                    results["roundtrip"] = {"samples": samples, **print_round_trip(samples, subject,
                                                                                   args.iterations)}
    except (BenchError, DisplayError) as error:
        print(f"\nbenchmark failed: {error}", file=sys.stderr)
        return 1
    finally:
        kill_orphans(set())
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 0


class _NoDisplay:
    """The display the harness was given: nothing to start or stop."""

    def __init__(self, display):
        self.proc, self.display = None, display

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


if __name__ == "__main__":
    sys.exit(main())
