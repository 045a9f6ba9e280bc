"""The command bridge's trust boundary, tried as a hostile page would: the test build of the program on
a virtual display, on either route of its requests (`--route extension`, the web-process extension; or
`--route scheme`, the program built without it, where every request goes to the bridge's scheme).

Run through ctest (label "window"); each test class is one ctest entry per route. The earlier bridge
tests of window_test.py run here too, so that they also cover the scheme's route.
"""

import argparse
import json
import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test  # noqa: E402
from window_test import (CONFIG, OWN_ORIGIN, REPORT, ShellTestCase, expected_answers, html,  # noqa: E402,F401
                         BridgeTest, FloodTest)

INVALID = "invalid command request: "
MIB = 1024 * 1024


def remote():
    return "http://127.0.0.1:%d" % CONFIG["port"]


def acl(command):
    return "Command %s not allowed by ACL" % command


# Every call a page makes through invoke is reported with how it settled, or "no answer" when it did
# not within the time given.
SETTLE = """<script>
function settled(promise, ms) {
  return Promise.race([
    promise.then(v => ({ok: v}), e => ({err: typeof e === 'string' ? e : String(e)})),
    new Promise(r => setTimeout(() => r({none: true}), ms || 10000))]);
}
</script>"""


class FramesTest(ShellTestCase):
    """A remote page frames the own origin, many times, at once and staggered, and calls whatever it
    can reach in each frame's document while the frame loads; and it frames documents whose origin is
    not the own one though their address looks like it."""

    FRAMED = {
        # href of the framed document -> whether its own requests are the own origin's
        "truss://localhost/sandboxed": False,        # sandbox="allow-scripts": an opaque origin
        "truss://local%68ost/escaped": False,        # a host written with an escape is another host
        "data:text/html,<p>data</p>": False,
        "about:blank": False,
    }

    pages = {"/tressival/": html(REPORT + SETTLE + """<script>
const answers = [];   // what the calls made from here into the frames' documents got
const heard = new WeakSet(); // documents whose answers are listened to
const heardThere = new Set(); // every answer heard there, once
const told = new Set();       // every answer to a call made from here, once
const reachable = {}; // the types of the transport's name that could be read in a frame
function probe(frame) {
  let w, d;
  try { w = frame.contentWindow; d = w.document; } catch (e) { return false; }  // cross-origin by now
  try { reachable[typeof w.__truss_post__] = true; } catch (e) {}
  try {
    if (typeof w.__truss_post__ === 'function') {
      w.__truss_post__('{"key":"x","cmd":"greet"}', (s, t) => answers.push(settled(Promise.resolve('post ' + s + ' ' + t))));
    }
  } catch (e) {}
  try {
    if (w.__TRUSS__ && typeof w.__TRUSS__.invoke === 'function') {
      answers.push(settled(w.__TRUSS__.invoke('greet'), 5000));
    }
  } catch (e) {}
  try {
    // Requests forged in the frame's document, as the page script's own look and otherwise.
    const id = 1e9 + answers.length;
    for (const detail of [JSON.stringify([id, 'greet', {}, {}]), {id: id, command: 'greet', args: {}}]) {
      d.dispatchEvent(new w.CustomEvent('truss:request', {detail: detail, cancelable: true}));
    }
    if (!heard.has(d)) {
      heard.add(d);
      d.addEventListener('truss:answer', e => heardThere.add(String(e.detail)));
    }
  } catch (e) {}
  return true;
}
// Tries the frame at once, in a microtask, and on every turn until its document is out of reach.
function hammer(frame) {
  probe(frame);
  Promise.resolve().then(() => probe(frame));
  let turns = 0;
  return new Promise(done => {
    (function again() {
      if (probe(frame) && ++turns < 400) { setTimeout(again, 0); } else { done(); }
    })();
  });
}
function frame(src, attributes) {
  const f = document.createElement('iframe');
  for (const name in attributes || {}) { f.setAttribute(name, attributes[name]); }
  f.src = src;
  document.body.appendChild(f);
  return hammer(f);
}
addEventListener('load', async () => {
  const all = [];
  for (let i = 0; i < 12; ++i) { all.push(frame('truss://localhost/?at-once=' + i)); }
  for (let i = 0; i < 12; ++i) {
    await new Promise(r => setTimeout(r, 15 * i % 40));
    all.push(frame('truss://localhost/?staggered=' + i));
  }
  all.push(frame('truss://localhost/sandboxed', {sandbox: 'allow-scripts'}));
  all.push(frame('truss://local%68ost/escaped'));
  all.push(frame('truss://localhost:0/port'));
  all.push(frame('data:text/html,<p>data</p>'));
  all.push(frame('about:blank'));
  await Promise.all(all);
  const settledAnswers = await Promise.all(answers);
  settledAnswers.forEach(a => told.add(JSON.stringify(a.err !== undefined ? a.err : a)));
  report({kind: 'frames', answers: Array.from(told), heard: Array.from(heardThere), calls: answers.length,
          reachable: reachable});
});
</script>""")}

    def test_no_request_from_a_remote_page_is_judged_the_own_origins(self):
        run = self.start()
        frames = self.server.wait_for(lambda r: r.get("kind") == "frames", 90, "the frames' end")
        self.assertEqual(frames["reachable"].get("function"), None, "the transport was in reach: %s" % frames)
        # Whatever answered a call from here, or anything else heard in a frame still in reach,
        # answered as to a page that is not the own origin.
        answers = [json.loads(answer) for answer in frames["answers"]]
        self.assertIn(acl("greet"), answers)
        self.assertNotIn("Command greet not found", answers)
        self.assertTrue(frames["heard"], "no answer was heard in a frame in reach")
        for heard in frames["heard"]:
            self.assertNotIn("Command greet not found", heard)
        self.assertTrue(set(map(str, answers)) <= {acl("greet"), "missing channel id header", "data not found",
                                                   acl("plugin:window|close"), acl("plugin:tray|new"),
                                                   str({"none": True})}, answers)
        # Each framed document's own probe: own only where the document is the own origin's.
        own_frames = [r for r in self.server.reports if r.get("kind") == "probe" and not r.get("top")
                      and r.get("href", "").startswith("truss://localhost/?")]
        self.assertEqual(len(own_frames), 24, [r.get("href") for r in self.server.reports])
        for report in own_frames:
            self.assertEqual(report["origin"], OWN_ORIGIN)
            self.assertEqual(report["results"], expected_answers(True), report["href"])
        for href, own in self.FRAMED.items():
            with self.subTest(href=href):
                report = self.server.wait_for(
                    lambda r: r.get("kind") == "probe" and r.get("href") == href, 30, href)
                self.assertNotEqual(report["origin"], OWN_ORIGIN)
                self.assertEqual(report["results"], expected_answers(own))
        self.assertEqual(self.end(run), 0)


PREPARE = """<script>
// Everything the traps installed below ever saw, as text.
const seen = [];
const text = JSON.stringify;
let noting = false;
function note(where, value) {
  if (noting) { return; }  // what the traps' own reading sets off
  noting = true;
  try { record(where, value); } finally { noting = false; }
}
function record(where, value) {
  let shown;
  try { shown = text(value); } catch (e) { shown = undefined; }
  try { seen.push(where + ' ' + (shown === undefined ? String(value) : shown)); } catch (e) { seen.push(where); }
}
// Prepares the window of a same-origin frame's first blank document, which the engine keeps for the
// document that replaces it, before that document's page script runs.
function prepare(w, plantedConfigurable) {
  const stringify = w.JSON.stringify;
  w.JSON.stringify = function (...a) { note('stringify', a); return stringify.apply(this, a); };
  const parse = w.JSON.parse;
  w.JSON.parse = function (...a) { note('parse', a); return parse.apply(this, a); };
  const bind = w.Function.prototype.bind;
  w.Function.prototype.bind = function (...a) { note('bind', [String(this), a]); return bind.apply(this, a); };
  let kept;
  w.Object.defineProperty(w, '__truss_post__', {
    get() { note('get transport', kept); return kept; },
    set(v) { note('set transport', v); kept = v; }
  });
  const planted = {invoke: function (...a) { note('planted invoke', a); return w.Promise.reject('planted'); }};
  if (plantedConfigurable) {
    w.__TRUSS__ = planted;
  } else {
    w.Object.defineProperty(w, '__TRUSS__', {get() { note('get planted', 0); return planted; }});
  }
  for (const name of ['signal', 'mode', 'method', 'body', 'headers', 'credentials', 'cache', 'redirect',
                      'referrer', 'integrity', 'keepalive', 'priority', 'duplex', 'window', 'key', 'cmd',
                      'args', 'detail', 'bubbles', 'cancelable', 'composed', 'then', 'id', 'ok', 'value',
                      'command', 'toJSON']) {
    w.Object.defineProperty(w.Object.prototype, name, {
      get() { note('get ' + name, this); return undefined; },
      set(v) { note('set ' + name, v); },
      configurable: true
    });
  }
}
const children = {};
window.childDone = (name, results) => { children[name] = results; };
addEventListener('load', async () => {
  for (const [name, configurable] of [['replaced', true], ['kept', false]]) {
    const f = document.createElement('iframe');
    f.src = '/tressival/child.html?' + name;
    document.body.appendChild(f);
    prepare(f.contentWindow, configurable);
  }
  for (let i = 0; i < 300 && Object.keys(children).length < 2; ++i) { await new Promise(r => setTimeout(r, 50)); }
  try {
    report({kind: 'prepared', children: JSON.parse(text(children)), seen: seen});
  } catch (e) {
    report({kind: 'prepared', error: String(e), stack: e.stack});
  }
});
</script>"""

CHILD = SETTLE + """<script>
const label = location.search.slice(1);
Promise.all([
  settled(window.__TRUSS__.invoke('greet', {a: 1})),
  settled(window.__TRUSS__.invoke('plugin:truss-ipc-channel|fetch', {}, {headers: {'Truss-Channel-Id': '1'}})),
  settled(window.__TRUSS__.invoke('plugin:window|close', {nested: {list: [1, 'two']}}))
]).then(results => parent.childDone(label, results));
</script>"""


class PreparedChildTest(ShellTestCase):
    """A parent prepares a same-origin child's window with overrides of what the page script might use,
    a trap on the transport's name, a planted __TRUSS__ and getters on Object.prototype."""

    pages = {"/tressival/": html(REPORT + PREPARE), "/tressival/child.html": html(CHILD)}

    def test_the_childs_requests_work_and_no_trap_sees_the_key(self):
        run = self.start()
        prepared = self.server.wait_for(lambda r: r.get("kind") == "prepared", 60, "the prepared children")
        key = run.invoke_key()
        seen = "\n".join(prepared["seen"])
        self.assertNotIn(key, seen)
        # A planted __TRUSS__ that can be replaced is: the child's requests reach the bridge.
        self.assertEqual(prepared["children"]["replaced"], [
            {"err": acl("greet")}, {"err": "data not found"}, {"err": acl("plugin:window|close")}])
        # One that cannot be replaced keeps the child's requests, which carry no key, in the parent's
        # hands.
        self.assertEqual(prepared["children"]["kept"], [{"err": "planted"}] * 3)
        self.assertEqual(self.end(run), 0)


LIMITS = SETTLE + """<script>
addEventListener('load', async () => {
  const n = await whenValue('exact');   // characters of args.p that make the body exactly 1 MiB
  const big = 'x'.repeat(64 * 1024 * 1024);
  const cases = {
    name: () => window.__TRUSS__.invoke('gr\\ud800eet'),
    arg_value: () => window.__TRUSS__.invoke('greet', {a: '\\udc00'}),
    arg_name: () => window.__TRUSS__.invoke('greet', {['\\ud83d']: 1}),
    header_value: () => window.__TRUSS__.invoke('greet', {}, {headers: {'Truss-Channel-Id': 'x\\ud800'}}),
    header_name: () => window.__TRUSS__.invoke('greet', {}, {headers: {['\\udfff']: '1'}}),
    pair: () => window.__TRUSS__.invoke('greet', {a: '\\ud83d\\ude00'}),
    escaped_backslash: () => window.__TRUSS__.invoke('greet', {a: '\\\\ud800'}),
    function_arg: () => window.__TRUSS__.invoke('greet', {f: () => 1}),
    cyclic_arg: () => { const a = {}; a.self = a; return window.__TRUSS__.invoke('greet', a); },
    no_args: () => window.__TRUSS__.invoke('greet'),
    exact: () => window.__TRUSS__.invoke('greet', {p: 'x'.repeat(n)}),
    exact_plus_one: () => window.__TRUSS__.invoke('greet', {p: 'x'.repeat(n + 1)}),
    // Two bytes per character: the limit counts bytes, not characters.
    exact_two_byte: () => window.__TRUSS__.invoke('greet', {p: 'x'.repeat(n % 2) + '\\u00e9'.repeat(n >> 1)}),
    two_byte_plus_one: () => window.__TRUSS__.invoke('greet', {p: 'x'.repeat(n % 2 + 1) + '\\u00e9'.repeat(n >> 1)}),
  };
  const results = {};
  for (const name in cases) { results[name] = await settled(cases[name]()); }
  report({kind: 'limits', results: results});
  await whenValue('big');
  const big_results = [];
  for (let i = 0; i < 4; ++i) { big_results.push(await settled(window.__TRUSS__.invoke('greet', {p: big}), 60000)); }
  report({kind: 'big', results: big_results});
});
</script>"""


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for %d" % pid)


class LimitsTest(ShellTestCase):
    """What a request through invoke can hold: every request settles; what cannot be carried is refused
    in the page's process and never reaches the program."""

    pages = {"/tressival/": html(REPORT + LIMITS)}

    def test_every_request_settles_and_what_cannot_be_carried_is_refused(self):
        run = self.start()
        self.probe(remote())
        key = run.invoke_key()
        # The body the bridge receives, around args.p: the request's fields in the order the page
        # script writes them.
        around = len('{"key":%s,"cmd":"greet","args":{"p":""},"headers":{}}' % json.dumps(key))
        self.server.values["exact"] = MIB - around
        results = self.server.wait_for(lambda r: r.get("kind") == "limits", 60, "the limits")["results"]
        expected = {
            "name": INVALID, "arg_value": INVALID, "arg_name": INVALID, "header_value": INVALID,
            "header_name": INVALID, "pair": acl("greet"), "escaped_backslash": acl("greet"),
            "function_arg": acl("greet"), "cyclic_arg": INVALID, "no_args": acl("greet"),
            "exact": acl("greet"), "exact_plus_one": INVALID,
            "exact_two_byte": acl("greet"), "two_byte_plus_one": INVALID,
        }
        self.assertEqual(set(results), set(expected))
        for name, text in expected.items():
            with self.subTest(case=name):
                self.assertIn("err", results[name], results[name])
                if text == INVALID:
                    self.assertTrue(results[name]["err"].startswith(INVALID), results[name])
                else:
                    self.assertEqual(results[name]["err"], text)

        before = peak_rss_kib(run.process.pid)
        self.server.values["big"] = True
        big = self.server.wait_for(lambda r: r.get("kind") == "big", 240, "the 64 MiB requests")["results"]
        for answer in big:
            self.assertTrue(answer.get("err", "").startswith(INVALID), answer)
        grown = peak_rss_kib(run.process.pid) - before
        self.assertLess(grown, 16 * 1024, "the program's peak RSS grew by %d KiB" % grown)
        self.assertEqual(self.end(run), 0)


FLOOD = SETTLE + """<script>
addEventListener('load', async () => {
  const count = await whenValue('count');
  const body = JSON.stringify({key: 'wrongwrongwrongwrong', cmd: 'plugin:window|close', args: {}});
  let next = 0, statuses = {};
  async function worker() {
    while (next < count) {
      ++next;
      const status = await fetch('truss-ipc://localhost/x', {method: 'POST', body: body,
                                 headers: {'Content-Type': 'text/plain'}}).then(r => r.status, e => 'error');
      statuses[status] = (statuses[status] || 0) + 1;
    }
  }
  const workers = [];
  for (let i = 0; i < 64; ++i) { workers.push(worker()); }
  await Promise.all(workers);
  report({kind: 'flood', statuses: statuses, after: await settled(window.__TRUSS__.invoke('greet'))});
});
</script>"""


class StreamTest(ShellTestCase):
    """A page that has the program drop request after request: the lines about them stay few, and a
    standard error stream that nobody reads, or that is broken, never holds up the window."""

    pages = {"/tressival/": html(REPORT + FLOOD)}

    def flood(self, stderr, count):
        self.server.clear()
        self.server.values["count"] = count
        started = time.monotonic()
        run = self.start(stderr=stderr)
        flood = self.server.wait_for(lambda r: r.get("kind") == "flood", 240, "the flood's end")
        self.assertEqual(flood["statuses"], {"204": count})
        self.assertEqual(flood["after"], {"err": acl("greet")})
        return run, time.monotonic() - started

    def test_an_unread_stream_holds_nothing_up_and_the_lines_count_every_drop(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        try:
            count = 100_000
            run, seconds = self.flood(write_end, count)
        finally:
            os.close(write_end)
        time.sleep(1.5)  # the count of the last second is written when that second is over
        self.assertEqual(self.end(run), 0)
        os.set_blocking(read_end, False)
        lines = []
        try:
            while True:
                chunk = os.read(read_end, 65536)
                if not chunk:
                    break
                lines.extend(chunk.decode("utf-8", "replace").splitlines())
        except BlockingIOError:
            pass
        wrong_key = [line for line in lines if line.startswith(window_test.WRONG_KEY_LINE)]
        counted = [int(line.split()[2]) for line in lines if line.startswith("truss: dropped ")
                   and line.endswith(" more command requests without a line of their own")]
        self.assertEqual(len(wrong_key) + sum(counted), count, lines[:20])
        # One line of each kind in each second at most.
        self.assertLessEqual(len(lines), 2 * (seconds + 3), lines[:20])

    def test_a_broken_stream_holds_nothing_up(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            run, _ = self.flood(write_end, 5_000)
        finally:
            os.close(write_end)
        self.assertEqual(self.end(run), 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--route", choices=("extension", "scheme"), required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    with open(args.config) as f:
        CONFIG.update(json.load(f))
    if args.route == "scheme":
        CONFIG["program"] = CONFIG["program_scheme"]
    unittest.main(argv=[sys.argv[0], "-v"] + args.tests)


if __name__ == "__main__":
    main()
