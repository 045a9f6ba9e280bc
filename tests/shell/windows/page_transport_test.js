// The page side of the Windows bridge, run in a fresh script realm per case with a stand-in for the
// engine's window.chrome.webview and the document's events: the transport's half, the bridge's half
// with the key, then the shell's page script, as a view adds them. Run: node page_transport_test.js <page_scripts program>
"use strict";
const assert = require("assert");
const { execFileSync } = require("child_process");
const vm = require("vm");

const KEY = "K3y-0f-th1s-st4rt:=!";
const scripts = JSON.parse(execFileSync(process.argv[2], [KEY], { encoding: "utf8" }));
const FRAME_REFUSAL = "invalid command request: the command bridge is not reachable from a frame";

// A document: `top` says whether it is the top-level one, `webview` whether the engine gave it the
// web-message object. `before` runs ahead of the shell's scripts (a parent preparing a frame),
// the scripts run, and `after` runs as the page's own code.
function documentWith({ top = true, webview = true } = {}) {
  const posted = [];
  const listeners = [];
  const fetched = [];
  const context = vm.createContext({});
  const window = vm.runInContext("globalThis", context);
  window.window = window;
  window.top = top ? window : {};
  window.fetch = function (...args) { fetched.push(args); return new window.Promise(() => {}); };
  if (webview) {
    window.chrome = {
      webview: {
        postMessage(message) { posted.push(message); },
        addEventListener(type, listener) { if (type === "message") { listeners.push(listener); } },
      },
    };
  }
  window.document = new EventTarget();
  window.CustomEvent = CustomEvent;
  window.TextEncoder = TextEncoder;
  vm.runInContext(scripts.transport, context);
  vm.runInContext(scripts.bridge, context);
  vm.runInContext(scripts.page, context);
  return {
    window, posted, fetched,
    run: (code) => vm.runInContext(code, context),
    answer: (data) => listeners.forEach((listener) => listener({ data })),
    invoke: (...args) => track(window.__TRUSS__.invoke(...args)),
  };
}

// Follows a promise from the moment it is made.
function track(promise) {
  const tracked = { state: { pending: true } };
  promise.then((value) => { tracked.state = { value }; }, (error) => { tracked.state = { error }; });
  return tracked;
}

// Lets the jobs that a request's delivery waits on run.
function flush() {
  return new Promise((resolve) => setImmediate(resolve));
}

// The state of a tracked promise once the pending jobs have run.
async function settled(tracked) {
  await new Promise((resolve) => setImmediate(resolve));
  return tracked.state;
}

const cases = {
  async "a request goes out numbered, with the key, and its answer settles it"() {
    const page = documentWith();
    const first = page.invoke("greet", { name: "x" });
    const second = page.invoke("plugin:window|close");
    await flush();
    assert.strictEqual(page.posted.length, 2);
    const [id1, ...rest1] = page.posted[0].split(" ");
    const body = JSON.parse(rest1.join(" "));
    assert.strictEqual(id1, "1");
    assert.deepStrictEqual({ key: body.key, cmd: body.cmd, args: body.args }, { key: KEY, cmd: "greet", args: { name: "x" } });
    assert.ok(page.posted[1].startsWith("2 "));
    page.answer('2 400 "Command plugin:window|close not allowed by ACL"');
    page.answer('1 200 {"hello":"x"}');
    // The value comes from the page's realm: compared by its JSON.
    assert.strictEqual(JSON.stringify(await settled(first)), '{"value":{"hello":"x"}}');
    assert.deepStrictEqual(await settled(second), { error: "Command plugin:window|close not allowed by ACL" });
    assert.deepStrictEqual(page.fetched, []);
  },

  async "answers that belong to no request are ignored, and each request settles once"() {
    const page = documentWith();
    const call = page.invoke("greet");
    for (const data of ["99 200 1", "garbage", "1", "1 200", { id: 1 }, null, "x 200 1"]) {
      page.answer(data);
    }
    assert.deepStrictEqual(await settled(call), { pending: true });
    page.answer('1 400 "first"');
    page.answer('1 200 "second"');
    assert.deepStrictEqual(await settled(call), { error: "first" });
  },

  async "page code finds neither the transport nor the key"() {
    const page = documentWith();
    assert.strictEqual(page.run("typeof window.__truss_post__"), "undefined");
    assert.strictEqual(page.run("Object.getOwnPropertyNames(window).filter(n => n.startsWith('__truss')).join()"), "");
    assert.ok(!page.run("JSON.stringify(Object.getOwnPropertyNames(window).map(n => { try { return String(window[n]); } catch (e) { return ''; } }))").includes(KEY));
  },

  async "globals the page replaces afterwards neither break requests nor see the key"() {
    const page = documentWith();
    page.run(`
      globalThis.seen = [];
      const note = (name) => function (...args) { seen.push(name + ":" + args.map(String).join(",")); throw new Error(name); };
      String.prototype.indexOf = note("indexOf");
      String.prototype.slice = note("slice");
      Function.prototype.call = note("call");
      Function.prototype.bind = note("bind");
      Function.prototype.apply = note("apply");
      JSON.stringify = note("stringify");
      Number = note("Number");
      for (const name of ["1", "2", "then", "key", "cmd"]) {
        Object.defineProperty(Object.prototype, name, { set(v) { seen.push("set " + name + ":" + String(v)); }, configurable: true });
      }
      window.chrome.webview.postMessage = note("postMessage");
    `);
    const call = page.invoke("greet", { a: 1 });
    await flush();
    assert.strictEqual(page.posted.length, 1);
    assert.ok(page.posted[0].includes(KEY));
    page.answer('1 200 {"ok":true}');
    const state = await settled(call);
    assert.strictEqual(JSON.stringify(state.value), '{"ok":true}');
    const seen = page.run("seen");
    assert.ok(!seen.some((entry) => entry.includes(KEY)), seen);
  },

  async "a frame's requests are refused at once and never leave it"() {
    for (const options of [{ top: false }, { webview: false }, { top: false, webview: false }]) {
      const page = documentWith(options);
      assert.deepStrictEqual(await settled(page.invoke("greet")), { error: FRAME_REFUSAL }, JSON.stringify(options));
      assert.deepStrictEqual(page.posted, []);
      assert.deepStrictEqual(page.fetched, []);
    }
  },
};

(async () => {
  let failed = 0;
  for (const [name, test] of Object.entries(cases)) {
    try {
      await test();
      console.log("ok - " + name);
    } catch (error) {
      failed += 1;
      console.log("not ok - " + name + "\n" + (error && error.stack ? error.stack : String(error)));
    }
  }
  process.exit(failed === 0 ? 0 : 1);
})();
