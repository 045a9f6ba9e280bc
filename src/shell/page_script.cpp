#include "shell/page_script.hpp"

#include "shell/transport.hpp"

#include <nlohmann/json.hpp>

namespace tressival::shell {
namespace {

// The names of the events between the two halves.
constexpr std::string_view request_event = "truss:request";
constexpr std::string_view answer_event = "truss:answer";
constexpr std::string_view ready_event = "truss:ready";

// The page's half. A same-origin parent can prepare a frame's window before this runs (the engine
// keeps the window of a frame's first blank document for the document that replaces it), so it relies
// on syntax rather than on globals: objects without a prototype, an async function for its Promise, no
// JSON, no bind. Requests made before the shell's half listens wait for its ready event.
constexpr std::string_view page_template = R"js((function () {
  "use strict";
  const doc = document;
  const Custom = CustomEvent;
  const requestType = @REQUEST@, answerType = @ANSWER@, readyType = @READY@;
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
      return !doc.dispatchEvent(new Custom(requestType, { __proto__: null, detail: detail, cancelable: true }));
    } finally {
      current = outer;
    }
  }
  doc.addEventListener(answerType, function (event) {
    const answer = event.detail;
    if (answer === null || typeof answer !== "object") { return; }
    const id = answer.id === null ? current : answer.id;
    const settle = id === null ? undefined : pending[id];
    if (settle === undefined) { return; }
    delete pending[id];
    if (answer.ok === true) { settle.resolve(answer.value); } else { settle.reject(answer.value); }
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
      detail = { __proto__: null, id: next, command: `${command}`, args: args, headers: headers };
    } catch (error) {
      throw describe(error);
    }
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

// The shell's half. Nothing of the page's world can reach this one, but every value the page hands
// over is a copy the engine made, read here once.
constexpr std::string_view bridge_template = R"js((function () {
  "use strict";
  const key = @KEY@;
  const post = typeof __truss_post__ === "function" ? __truss_post__ : null;
  const doc = document;
  const Custom = CustomEvent;
  const send = fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encode = encodeURIComponent;
  const encoder = new TextEncoder();
  const requestType = @REQUEST@, answerType = @ANSWER@, readyType = @READY@;
  const endpoint = @ENDPOINT@, invalid = @INVALID@, limit = @LIMIT@;
  const resolved = @RESOLVED@, rejected = @REJECTED@, dropped = @DROPPED@;
  // The key goes in as a plain string: the part of the body that never changes is made once.
  const head = "{\"key\":" + stringify(key) + ",\"cmd\":";
  // JSON.stringify writes a lone surrogate as an escape, which no JSON parser takes as text; a pair
  // of backslashes is an escaped backslash and is stepped over.
  const escapes = /\\\\|\\ud[89a-f]/g;
  function holdsLoneSurrogate(text) {
    if (text.indexOf("\\u") < 0) { return false; }
    escapes.lastIndex = 0;
    for (let found = escapes.exec(text); found !== null; found = escapes.exec(text)) {
      if (found[0].length > 2) { return true; }
    }
    return false;
  }
  function tooLarge(text) {
    if (text.length > limit) { return true; }
    return text.length * 3 > limit && encoder.encode(text).length > limit;
  }
  function describe(error) { return error instanceof Error ? error.message : String(error); }
  function answer(id, ok, value) {
    doc.dispatchEvent(new Custom(answerType, { detail: { id: id, ok: ok, value: value } }));
  }
  function settle(id, status, text) {
    if (status === dropped) { return; }
    if (status !== resolved && status !== rejected) { answer(id, false, text); return; }
    let value = null;
    try {
      value = text.length > 0 ? parse(text) : null;
    } catch (error) {
      answer(id, false, describe(error));
      return;
    }
    answer(id, status === resolved, value);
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
    }).catch(function (error) { answer(id, false, describe(error)); });
  }
  doc.addEventListener(requestType, function (event) {
    event.preventDefault();
    let request = null;
    try { request = event.detail; } catch (ignored) { request = null; }
    if (request === null || typeof request !== "object" || typeof request.command !== "string") {
      answer(null, false, invalid + "its arguments or headers cannot be copied");
      return;
    }
    const id = request.id;
    const args = request.args;
    const headers = request.headers;
    let body;
    try {
      body = head + stringify(request.command) +
        ",\"args\":" + (args === undefined ? "{}" : (stringify(args) ?? "null")) +
        ",\"headers\":" + (headers ? (stringify(headers) ?? "{}") : "{}") + "}";
    } catch (error) {
      answer(id, false, invalid + describe(error));
      return;
    }
    if (holdsLoneSurrogate(body)) {
      answer(id, false, invalid + "a text in it holds a lone surrogate");
      return;
    }
    if (tooLarge(body)) {
      answer(id, false, invalid + "it is larger than " + limit + " bytes");
      return;
    }
    carry(id, request.command, body);
  });
  doc.dispatchEvent(new Custom(readyType));
})();
)js";

void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
    text.replace(text.find(placeholder), placeholder.size(), value);
}

std::string js_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump();
}

void fill_event_names(std::string& script) {
    replace_once(script, "@REQUEST@", js_string(request_event));
    replace_once(script, "@ANSWER@", js_string(answer_event));
    replace_once(script, "@READY@", js_string(ready_event));
}

} // namespace

std::string render_page_script() {
    std::string script(page_template);
    fill_event_names(script);
    return script;
}

std::string render_bridge_script(std::string_view invoke_key) {
    std::string script(bridge_template);
    replace_once(script, "@KEY@", js_string(invoke_key));
    fill_event_names(script);
    replace_once(script, "@ENDPOINT@", js_string(transport::bridge_endpoint));
    replace_once(script, "@INVALID@", js_string(transport::invalid_request));
    replace_once(script, "@LIMIT@", std::to_string(transport::max_request_bytes));
    replace_once(script, "@RESOLVED@", std::to_string(transport::status_resolved));
    replace_once(script, "@REJECTED@", std::to_string(transport::status_rejected));
    replace_once(script, "@DROPPED@", std::to_string(transport::status_dropped));
    return script;
}

} // namespace tressival::shell
