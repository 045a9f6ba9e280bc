// The content type of an answer on the own origin. The input is the requested path (still encoded, as
// a request names it; the type is decided on its decoded form), a line feed, and the body. A path
// ending in ".svg" is typed by that alone; a known text extension types scripts, style sheets and
// JSON whatever their first bytes look like, since browsers refuse module scripts and style sheets of
// another type; every answer is one MIME type.
#include "shell/own_origin/content_type.hpp"
#include "shell/own_origin/own_origin.hpp"
#include "support/check.hpp"

#include <string>

namespace {

// type "/" subtype, of the characters a MIME token may hold.
bool is_mime_type(std::string_view type) {
    const std::size_t slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) {
        return false;
    }
    for (std::size_t i = 0; i < type.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(type[i]);
        const bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("!#$&-^_.+").find(static_cast<char>(c)) != std::string_view::npos;
        if (!token && !(c == '/' && i == slash)) {
            return false;
        }
    }
    return true;
}

struct TextExtension {
    std::string_view extension;
    std::string_view type;
};

// Text files whose kind the extension alone tells.
constexpr TextExtension text_extensions[] = {
    {".js", "application/javascript"},
    {".mjs", "application/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".map", "application/json"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    const fuzz::Split input = fuzz::split_at(fuzz::as_text(data, size), '\n');
    const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(input.tail.data()),
                                             input.tail.size());

    const std::string path = shell::decode_request_path(input.head);
    const std::string type = shell::guess_content_type(path, body);
    FUZZ_CHECK(is_mime_type(type));
    if (path.ends_with(".svg")) {
        FUZZ_CHECK(type == "image/svg+xml");
    }
    for (const TextExtension& text : text_extensions) {
        if (path.ends_with(text.extension)) {
            FUZZ_CHECK(type == text.type);
        }
    }
    return 0;
}
