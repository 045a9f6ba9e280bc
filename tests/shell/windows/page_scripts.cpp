// Prints the scripts a Windows view places into every document, in their order, as one JSON object
// {"transport": ..., "bridge": ..., "page": ...}, with the key given as the bridge's.
#include "shell/page_script.hpp"
#include "shell/windows/web_message.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: page_scripts <key>\n", stderr);
        return 64;
    }
    const nlohmann::json scripts = {
        {"transport", tressival::shell::windows_backend::page_transport_script()},
        {"bridge", tressival::shell::render_bridge_script(argv[1])},
        {"page", tressival::shell::render_page_script()},
    };
    std::puts(scripts.dump().c_str());
    return 0;
}
