#pragma once

#include <string>
#include <string_view>

namespace tressival::shell {

// The script the shell places into every document of every frame before the document's own scripts.
// It defines `window.__TRUSS__.invoke(command, args[, {headers}])`, which posts the request with the
// key to the bridge and returns a Promise that resolves with the command's result or rejects with the
// refusal text. An answer that the bridge dropped settles nothing.
std::string render_page_script(std::string_view invoke_key);

} // namespace tressival::shell
