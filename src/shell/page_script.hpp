#pragma once

#include <string>
#include <string_view>

namespace tressival::shell {

// The two halves of the script the shell places into every document of every frame before the
// document's own scripts. They speak through DOM events on the document, which the engine copies from
// one script world to the other, so that no object of one world ever reaches the other.
//
// The page half, in the page's own world, defines `window.__TRUSS__.invoke(command, args[,
// {headers}])`, which returns a Promise that resolves with the command's result or rejects with the
// refusal text. It holds no key and no transport, so a script that ran earlier in the same window and
// replaced what it uses (the event methods, CustomEvent, Object.defineProperty) can at most see or spoil
// this document's own requests.
std::string render_page_script();

// The shell's half, in a script world of its own (`transport::bridge_world`): it holds the key, checks
// that a request can be carried (refusing it with an answer otherwise), posts it and hands the answer
// back. It posts through the web-process extension's `__truss_post__(body, settle)` where the engine
// loaded one into that world, and to the bridge scheme otherwise.
std::string render_bridge_script(std::string_view invoke_key);

} // namespace tressival::shell
