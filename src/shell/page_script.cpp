/*
 * Produces the two scripts placed into documents by copying a JavaScript template and replacing
 * each placeholder with a JSON string literal or a decimal number. The page half turns each invoke
 * into the JSON text of [id, command, args, headers] and dispatches it as the detail of a
 * cancelable request event. The bridge half cancels that event on receipt, adds the key, posts the
 * body and dispatches an answer event back. Requests sent before the bridge listens are kept and
 * replayed when the ready event arrives.
 */
#include "shell/page_script.hpp"

#include "shell/transport.hpp"

#include <nlohmann/json.hpp>

namespace tressival::shell {
namespace {

// The names of the events between the two halves.
constexpr std::string_view request_event = "truss:request";
// Answers travel as the text "id|1|json" or "id|0|json", and the page resolves or rejects the
// pending promise of that id; JSON after the second bar that cannot be parsed rejects with the
// parse message. An answer with an empty id goes to "current", the request being delivered at that
// moment. The bridge refuses an unreadable request without an id from inside the same synchronous
// dispatch, so "current" still names it.
constexpr std::string_view answer_event = "truss:answer";
// dispatchEvent returns false once the bridge's listener has called preventDefault, so the page
// knows at once whether a request was taken. A request nobody took waits under its id. On the
// ready event the page replays waiting requests from "oldest" upward and stops at the first still
// not taken, so the order is kept: ids 0 and 1 sent early are delivered as 0 then 1.
constexpr std::string_view ready_event = "truss:ready";

// The page's half. A same-origin parent can prepare a frame's window before this runs (the engine
// keeps the window of a frame's first blank document for the document that replaces it), so it holds
// nothing such a parent must not see, and relies on syntax where it can: objects without a prototype,
// an async function for its Promise. What crosses to the other world is text, which the engine hands
// over as it is, where an object would be copied. Requests made before the shell's half listens wait
// for its ready event.
constexpr std::string_view page_template = R"js((function () {
  "use strict";
  const doc = document;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  // Taken now, so that the page's own requests still work after its code replaces them.
  const call = Function.prototype.call;
  const indexOf = call.bind(String.prototype.indexOf);
  const slice = call.bind(String.prototype.slice);
  const dispatch = call.bind(doc.dispatchEvent);
  const requestType = @REQUEST@, answerType = @ANSWER@, readyType = @READY@, invalid = @INVALID@;
  const pending = { __proto__: null };
  const waiting = { __proto__: null };
  let next = 0, oldest = 0, current = null;
  function describe(error) {
    try { return error instanceof Error ? `${error.message}` : `${error}`; } catch (ignored) { return "error"; }
  }
  // True once the shell's half took the request; it answers a request it cannot read at once, while
  // `current` still names it.
  function deliver(id, detail) {
    const outer = current;
    current = id;
    try {
      return !dispatch(doc, new Custom(requestType, { __proto__: null, detail: detail, cancelable: true }));
    } finally {
      current = outer;
    }
  }
  // An answer is "id|1|json" for a result and "id|0|json" for a refusal; no id for the request that
  // is being delivered.
  doc.addEventListener(answerType, function (event) {
    const answer = event.detail;
    if (typeof answer !== "string") { return; }
    const first = indexOf(answer, "|");
    const second = indexOf(answer, "|", first + 1);
    if (first < 0 || second < 0) { return; }
    const id = first === 0 ? current : +slice(answer, 0, first);
    const settle = id === null ? undefined : pending[id];
    if (settle === undefined) { return; }
    delete pending[id];
    let value;
    try {
      value = parse(slice(answer, second + 1));
    } catch (error) {
      settle.reject(describe(error));
      return;
    }
    if (slice(answer, first + 1, second) === "1") { settle.resolve(value); } else { settle.reject(value); }
  });
  doc.addEventListener(readyType, function () {
    for (; oldest < next; ++oldest) {
      const detail = waiting[oldest];
      if (detail !== undefined) {
        if (!deliver(oldest, detail)) { return; }
        delete waiting[oldest];
      }
    }
  });
  async function invoke(command, args, options) {
    let detail;
    try {
      const headers = options === undefined || options === null ? undefined : options.headers;
      detail = stringify([next, `${command}`, args === undefined ? {} : args, headers ? headers : {}]);
    } catch (error) {
      throw invalid + describe(error);
    }
    if (typeof detail !== "string") { throw invalid + "it cannot be written as JSON"; }
    const id = next++;
    return await { __proto__: null, then: function (resolve, reject) {
      pending[id] = { __proto__: null, resolve: resolve, reject: reject };
      if (!deliver(id, detail)) {
        waiting[id] = detail;
      } else if (oldest === id) {
        ++oldest;
      }
    } };
  }
  const api = { invoke: invoke };
  Object.freeze(api);
  Object.defineProperty(window, "__TRUSS__", {
    __proto__: null, value: api, enumerable: false, configurable: false, writable: false
  });
})();
)js";

// The shell's half. Nothing of the page's world can reach this one; what the page hands over is text,
// read here as data and written again, so that it cannot reshape the request around the key.
constexpr std::string_view bridge_template = R"js((function () {
  "use strict";
  const key = @KEY@;
  const post = typeof __truss_post__ === "function" ? __truss_post__ : null;
  // Where this half shares the page's world, the transport must not stay within the page's reach.
  try { delete globalThis.__truss_post__; } catch (ignored) { /* a transport that cannot go stays unreachable */ }
  const doc = document;
  const Custom = CustomEvent;
  // Where the engine has no world of the shell's own, this half shares the page's: every method it
  // calls on a text that holds the key is taken now, before any page script can replace it.
  const call = Function.prototype.call;
  const indexOf = call.bind(String.prototype.indexOf);
  const charCodeAt = call.bind(String.prototype.charCodeAt);
  const exec = call.bind(RegExp.prototype.exec);
  const dispatch = call.bind(doc.dispatchEvent);
  const send = fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isArray = Array.isArray;
  const encode = encodeURIComponent;
  const requestType = @REQUEST@, answerType = @ANSWER@, readyType = @READY@;
  const endpoint = @ENDPOINT@, invalid = @INVALID@, limit = @LIMIT@;
  const resolved = @RESOLVED@, rejected = @REJECTED@, dropped = @DROPPED@;
  // The key goes in as a plain string: the part of the body that never changes is made once.
  const head = "{\"key\":" + stringify(key) + ",\"cmd\":";
  // JSON.stringify writes a lone surrogate as an escape, which no JSON parser takes as text; a pair
  // of backslashes is an escaped backslash and is stepped over.
  const escapes = /\\\\|\\ud[89a-f]/g;
  function holdsLoneSurrogate(text) {
    if (indexOf(text, "\\u") < 0) { return false; }
    escapes.lastIndex = 0;
    for (let found = exec(escapes, text); found !== null; found = exec(escapes, text)) {
      if (found[0].length > 2) { return true; }
    }
    return false;
  }
  // The text's length in UTF-8; it holds no lone surrogate by now.
  function tooLarge(text) {
    if (text.length > limit) { return true; }
    if (text.length * 3 <= limit) { return false; }
    let bytes = 0;
    for (let i = 0; i < text.length; ++i) {
      const unit = charCodeAt(text, i);
      if (unit < 0x80) { bytes += 1; } else if (unit < 0x800) { bytes += 2; }
      else if (unit >= 0xd800 && unit <= 0xdbff) { bytes += 4; ++i; } else { bytes += 3; }
    }
    return bytes > limit;
  }
  function describe(error) { return error instanceof Error ? error.message : String(error); }
  // `json` is the answer's value as JSON text.
  function answer(id, ok, json) {
    dispatch(doc, new Custom(answerType, { detail: (id === null ? "" : id) + (ok ? "|1|" : "|0|") + json }));
  }
  function refuse(id, text) { answer(id, false, stringify(text)); }
  // The bridge answers with JSON text; anything else is the transport's own failure.
  function settle(id, status, text) {
    if (status === dropped) { return; }
    if (status !== resolved && status !== rejected) { refuse(id, text); return; }
    answer(id, status === resolved, text.length > 0 ? text : "null");
  }
  function carry(id, name, body) {
    if (post !== null) {
      post(body, function (status, text) { settle(id, status, text); });
      return;
    }
    send(endpoint + encode(name), {
      __proto__: null,
      method: "POST",
      body: body,
      headers: { __proto__: null, "Content-Type": "text/plain" },
      credentials: "omit",
      cache: "no-store"
    }).then(function (response) {
      if (response.status === dropped) { return undefined; }
      return response.text().then(function (text) { settle(id, response.status, text); });
    }).catch(function (error) { refuse(id, describe(error)); });
  }
  doc.addEventListener(requestType, function (event) {
    event.preventDefault();
    // [id, command, args, headers]
    let request = null;
    try {
      request = typeof event.detail === "string" ? parse(event.detail) : null;
    } catch (ignored) {
      request = null;
    }
    if (!isArray(request) || request.length !== 4 || typeof request[0] !== "number" ||
        typeof request[1] !== "string") {
      refuse(null, invalid + "it cannot be read");
      return;
    }
    const id = request[0];
    const command = request[1];
    let body;
    try {
      body = head + stringify(command) + ",\"args\":" + stringify(request[2]) +
        ",\"headers\":" + stringify(request[3]) + "}";
    } catch (error) {
      refuse(id, invalid + describe(error));
      return;
    }
    if (holdsLoneSurrogate(body)) {
      refuse(id, invalid + "a text in it holds a lone surrogate");
      return;
    }
    if (tooLarge(body)) {
      refuse(id, invalid + "it is larger than " + limit + " bytes");
      return;
    }
    carry(id, command, body);
  });
  dispatch(doc, new Custom(readyType));
})();
)js";

// The placeholder must be present in the text, because if find gives npos, replace throws
// std::out_of_range. Only the first occurrence is replaced, and each template holds each of its
// placeholders once.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
    text.replace(text.find(placeholder), placeholder.size(), value);
}

// nlohmann::json writes a double-quoted string with quotes, backslashes and control characters
// escaped, which JavaScript reads as the same string literal; input that is not valid UTF-8 makes
// dump throw.
std::string js_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump();
}

// Both renderers call this, so each half listens for and dispatches the same three names.
void fill_event_names(std::string& script) {
    replace_once(script, "@REQUEST@", js_string(request_event));
    replace_once(script, "@ANSWER@", js_string(answer_event));
    replace_once(script, "@READY@", js_string(ready_event));
}

} // namespace

// The page half gets no key and no transport values: only the event names, and the prefix it puts
// before refusals it raises itself, such as args that JSON.stringify cannot write.
std::string render_page_script() {
    std::string script(page_template);
    fill_event_names(script);
    replace_once(script, "@INVALID@", js_string(transport::invalid_request));
    return script;
}

std::string render_bridge_script(std::string_view invoke_key) {
    std::string script(bridge_template);
    replace_once(script, "@KEY@", js_string(invoke_key));
    fill_event_names(script);
    // Used only when no __truss_post__ was found: the bridge fetches the endpoint plus the
    // URI-encoded command name with POST, a text/plain body, no credentials and no cache, and
    // turns a fetch failure into a refusal.
    replace_once(script, "@ENDPOINT@", js_string(transport::bridge_endpoint));
    replace_once(script, "@INVALID@", js_string(transport::invalid_request));
    // The limit counts the UTF-8 bytes of the whole body, and the bridge decides quickly where it
    // can, since each UTF-16 unit takes one to three bytes. With a limit of 1000, 1001 units are
    // refused at once and 300 pass at once, while 500 are counted one by one, a surrogate pair as
    // four bytes.
    replace_once(script, "@LIMIT@", std::to_string(transport::max_request_bytes));
    // These are compared with the extension callback's or the fetch response's status. Resolved
    // and rejected carry the answer's JSON, an empty text becoming null; dropped leaves the
    // promise unsettled; any other status refuses with the raw text as a string.
    replace_once(script, "@RESOLVED@", std::to_string(transport::status_resolved));
    replace_once(script, "@REJECTED@", std::to_string(transport::status_rejected));
    replace_once(script, "@DROPPED@", std::to_string(transport::status_dropped));
    return script;
}

} // namespace tressival::shell
