#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tressival::config_detail {

// A text in double quotes for an error message, with quotes, backslashes and control bytes escaped so
// that whatever the text holds cannot break the line it is reported on.
inline std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out.append(buf);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

} // namespace tressival::config_detail
