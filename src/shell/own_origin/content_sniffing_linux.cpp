// Binary formats recognised by GIO's content types (the shared MIME-info database).
#include "shell/own_origin/content_sniffing.hpp"

#include <gio/gio.h>
#include <memory>

namespace tressival::shell {
namespace {

// Deleter that releases the strings GIO allocates with g_free when their holder goes out of scope.
struct GFree {
    void operator()(gchar* text) const noexcept { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

} // namespace

std::optional<std::string> sniff_binary_content_type(std::span<const std::uint8_t> body) {
    if (body.empty()) {
        return std::nullopt;
    }
    gboolean uncertain = FALSE;
    const GText type(g_content_type_guess(nullptr, body.data(), body.size(), &uncertain));
    // Only a certain guess of a specific binary type is kept: anything deriving from text/plain,
    // and the generic catch-all binary type, give nothing.
    if (uncertain != FALSE || g_content_type_is_a(type.get(), "text/plain") != FALSE ||
        g_content_type_equals(type.get(), "application/octet-stream") != FALSE) {
        return std::nullopt;
    }
    // A GIO content type is not always a MIME type, so it is converted here; a null conversion
    // gives nothing.
    const GText mime(g_content_type_get_mime_type(type.get()));
    if (!mime) {
        return std::nullopt;
    }
    return std::string(mime.get());
}

} // namespace tressival::shell
