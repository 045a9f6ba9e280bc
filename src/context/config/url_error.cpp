// What both platforms' URL parsers report when a text is not an absolute URL.
#include "context/config/url.hpp"

#include "context/config/quoted_text.hpp"

namespace tressival {

std::string UrlError::debug_description() const {
    const std::string text = config_detail::quoted_text(input);
    switch (kind) {
    case Kind::invalid_syntax:
        return "invalid URL syntax at offset " + std::to_string(position) + " of " + text;
    case Kind::relative_without_base:
        return "relative URL without a base: " + text;
    case Kind::empty_host:
        return "empty host: " + text;
    case Kind::invalid_port:
        return "invalid port number: " + text;
    }
    return "invalid URL: " + text;
}

} // namespace tressival
