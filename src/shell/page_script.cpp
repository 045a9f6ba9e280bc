#include "shell/page_script.hpp"

#include "shell/transport.hpp"

#include <nlohmann/json.hpp>

namespace tressival::shell {
namespace {

// Everything the script calls later is taken when it runs, at the start of the document, so page
// scripts that replace globals afterwards do not see the request (and the key inside it).
constexpr std::string_view page_script_template = R"js((function () {
  "use strict";
  // The web-process half of the bridge, where the engine loaded it; the bridge scheme otherwise.
  const post = typeof window.__truss_post__ === "function" ? window.__truss_post__ : null;
  delete window.__truss_post__;
  if (Object.prototype.hasOwnProperty.call(window, "__TRUSS__")) { return; }
  const key = @KEY@;
  const endpoint = @ENDPOINT@;
  const resolved = @RESOLVED@;
  const dropped = @DROPPED@;
  const send = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encode = encodeURIComponent;
  const PromiseType = Promise;
  const freeze = Object.freeze;
  // The key goes in as a plain string: serialising an object holding it would let a page's toJSON
  // on Object.prototype see it. The part of the body that never changes is made once.
  const head = "{\"key\":" + stringify(key) + ",\"cmd\":";
  function describe(error) { return error instanceof Error ? error.message : String(error); }
  function invoke(command, args, options) {
    return new PromiseType(function (resolve, reject) {
      const name = String(command);
      let body;
      try {
        const headers = options && options.headers;
        body = head + stringify(name) +
          ",\"args\":" + (args === undefined ? "{}" : (stringify(args) ?? "null")) +
          ",\"headers\":" + (headers ? (stringify(headers) ?? "{}") : "{}") + "}";
      } catch (error) {
        reject(describe(error));
        return;
      }
      if (post !== null) {
        post(body, function (status, text) {
          if (status === dropped) { return; }
          let value = null;
          try {
            value = text.length > 0 ? parse(text) : null;
          } catch (error) {
            reject(describe(error));
            return;
          }
          if (status === resolved) { resolve(value); } else { reject(value); }
        });
        return;
      }
      send(endpoint + encode(name), {
        method: "POST",
        body: body,
        headers: { "Content-Type": "text/plain" },
        credentials: "omit",
        cache: "no-store"
      }).then(function (response) {
        if (response.status === dropped) { return undefined; }
        return response.text().then(function (text) {
          const value = text.length > 0 ? parse(text) : null;
          if (response.ok) { resolve(value); } else { reject(value); }
        });
      }).catch(function (error) { reject(describe(error)); });
    });
  }
  Object.defineProperty(window, "__TRUSS__", {
    value: freeze({ invoke: invoke }),
    enumerable: false,
    configurable: false,
    writable: false
  });
})();
)js";

void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
    text.replace(text.find(placeholder), placeholder.size(), value);
}

} // namespace

std::string render_page_script(std::string_view invoke_key) {
    std::string script(page_script_template);
    replace_once(script, "@KEY@", nlohmann::json(std::string(invoke_key)).dump());
    replace_once(script, "@ENDPOINT@", nlohmann::json(std::string(transport::bridge_endpoint)).dump());
    replace_once(script, "@RESOLVED@", std::to_string(transport::status_resolved));
    replace_once(script, "@DROPPED@", std::to_string(transport::status_dropped));
    return script;
}

} // namespace tressival::shell
