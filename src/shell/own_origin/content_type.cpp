#include "shell/own_origin/content_type.hpp"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace tressival::shell {
namespace {

struct GFree {
    void operator()(gchar* text) const noexcept { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

struct Guess {
    GText type; // a content type as the platform names it
    bool certain;

    bool is(const char* other) const { return g_content_type_equals(type.get(), other) != FALSE; }
    bool is_a(const char* other) const { return g_content_type_is_a(type.get(), other) != FALSE; }
    std::string mime_type() const {
        const GText mime(g_content_type_get_mime_type(type.get()));
        return mime ? std::string(mime.get()) : std::string("application/octet-stream");
    }
};

Guess guess(const char* file_name, std::span<const std::uint8_t> data) {
    gboolean uncertain = FALSE;
    GText type(g_content_type_guess(file_name, data.empty() ? nullptr : data.data(), data.size(), &uncertain));
    return Guess{std::move(type), uncertain == FALSE};
}

// The content types that say nothing about what the bytes are.
bool says_nothing(const Guess& g) {
    return g.is("application/octet-stream") || g.is("application/x-zerosize") || g.is("text/plain");
}

// Markup whose content is recognised reliably. Other text is only guessed at from its first words
// (a style sheet opening with a comment reads as C source, a script as Perl), so it is left to the
// extension.
bool is_reliable_markup(const Guess& g) {
    return g.is("text/html") || g.is("application/xhtml+xml") || g.is("image/svg+xml");
}

// Web files that the platform's database types differently from what browsers require or expect:
// WebAssembly must be "application/wasm" to compile while streaming, and ".otf" is also an office
// template there.
std::optional<std::string> web_type_by_extension(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> types{{
        {".wasm", "application/wasm"},
        {".otf", "font/otf"},
        {".webmanifest", "application/manifest+json"},
        {".map", "application/json"},
    }};
    for (const auto& [extension, type] : types) {
        if (path.ends_with(extension)) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

} // namespace

std::string guess_content_type(std::string_view requested_path, std::span<const std::uint8_t> body) {
    if (requested_path.ends_with(".svg")) {
        return "image/svg+xml";
    }

    const Guess by_content = guess(nullptr, body);
    if (by_content.certain && !says_nothing(by_content) &&
        (is_reliable_markup(by_content) || !by_content.is_a("text/plain"))) {
        return by_content.mime_type();
    }

    if (std::optional<std::string> web = web_type_by_extension(requested_path)) {
        return std::move(*web);
    }
    const std::string name(requested_path);
    const Guess by_name = guess(name.c_str(), {});
    if (!by_name.is("application/octet-stream")) {
        return by_name.mime_type();
    }
    return by_content.is_a("text/plain") ? "text/plain" : "application/octet-stream";
}

} // namespace tressival::shell
