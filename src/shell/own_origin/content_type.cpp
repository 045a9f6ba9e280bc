#include "shell/own_origin/content_type.hpp"

#include "context/permissions/utf8.hpp"
#include "shell/own_origin/content_sniffing.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tressival::shell {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// The types of the files a web application ships, by extension (compared without regard to case).
// These are the types browsers require or expect: WebAssembly must be "application/wasm" to compile
// while streaming, a module script must have a JavaScript type, a style sheet "text/css".
std::optional<std::string_view> type_by_extension(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 38> types{{
        {"html", "text/html"},
        {"htm", "text/html"},
        {"xhtml", "application/xhtml+xml"},
        {"css", "text/css"},
        {"js", "application/javascript"},
        {"mjs", "application/javascript"},
        {"cjs", "application/javascript"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"xml", "application/xml"},
        {"txt", "text/plain"},
        {"csv", "text/csv"},
        {"md", "text/markdown"},
        {"wasm", "application/wasm"},
        {"png", "image/png"},
        {"apng", "image/apng"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"bmp", "image/bmp"},
        {"ico", "image/vnd.microsoft.icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"eot", "application/vnd.ms-fontobject"},
        {"mp3", "audio/mpeg"},
        {"ogg", "audio/ogg"},
        {"wav", "audio/wav"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
        {"pdf", "application/pdf"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
        {"svg", "image/svg+xml"},
    }};
    const std::size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt; // no extension ("notes")
    }
    const std::string extension = lower(name.substr(dot + 1));
    for (const auto& [known, type] : types) {
        if (extension == known) {
            return type;
        }
    }
    return std::nullopt;
}

// The body with a UTF-8 byte-order mark and leading white space left out.
std::string_view document_start(std::span<const std::uint8_t> body) {
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t start = text.find_first_not_of(" \t\r\n\f");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool starts_with_word(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && lower(text.substr(0, word.size())) == word;
}

// A body that is an HTML document from its first character (as the fallback page is), not one
// that merely holds markup somewhere.
bool is_html_document(std::string_view start) {
    return starts_with_word(start, "<!doctype html") || starts_with_word(start, "<html");
}

// Text that a person could read: UTF-8 without control characters other than white space.
bool is_text(std::span<const std::uint8_t> body) {
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    const bool controls = std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7F;
    });
    return !controls && permissions::is_valid_utf8(text);
}

} // namespace

std::string guess_content_type(std::string_view requested_path, std::span<const std::uint8_t> body) {
    if (requested_path.ends_with(".svg")) {
        return "image/svg+xml";
    }
    const std::string_view start = document_start(body);
    if (is_html_document(start)) {
        return "text/html";
    }
    // A known extension decides: a script or a style sheet may well hold markup near its start.
    if (const std::optional<std::string_view> type = type_by_extension(requested_path)) {
        return std::string(*type);
    }
    if (starts_with_word(start, "<svg")) {
        return "image/svg+xml";
    }
    if (std::optional<std::string> binary = sniff_binary_content_type(body)) {
        return std::move(*binary);
    }
    return is_text(body) ? "text/plain" : "application/octet-stream";
}

} // namespace tressival::shell
