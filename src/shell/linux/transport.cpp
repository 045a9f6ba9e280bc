// The transport between pages and the shell on WebKitGTK 4.1.
#include "shell/linux/transport.hpp"

#include "shell/linux/gtk_support.hpp"
#include "shell/linux/web_extension_directory.hpp"
#include "shell/transport.hpp"

#include <string>
#include <utility>

namespace tressival::shell::linux_backend {
namespace {

GObjectPtr<GInputStream> bytes_stream(std::string data) {
    const gsize size = data.size();
    auto* copy = static_cast<char*>(g_memdup2(data.data(), size));
    return GObjectPtr<GInputStream>(
        g_memory_input_stream_new_from_data(copy, static_cast<gssize>(size), g_free));
}

void finish(WebKitURISchemeRequest* request, int status, const char* content_type, std::string body,
            bool cross_origin_readable) {
    const auto length = static_cast<gint64>(body.size());
    auto stream = bytes_stream(std::move(body));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The explicit headers replace the engine's own, so the type goes into them as well.
    soup_message_headers_append(headers, "Content-Type", content_type);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (cross_origin_readable) {
        // Every page may read the answers to its own requests; answers carry no credentials.
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Reads at most `limit + 1` bytes, so a larger body is recognised without being buffered.
std::string read_body(WebKitURISchemeRequest* request, std::size_t limit, bool& oversized) {
    std::string body;
    oversized = false;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request); // transfer full
    if (stream == nullptr) {
        return body;
    }
    GObjectPtr<GInputStream> owned(stream);
    char chunk[16384];
    while (body.size() <= limit) {
        GError* raw_error = nullptr;
        const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &raw_error);
        if (got < 0) {
            GErrorPtr error(raw_error);
            oversized = true; // unreadable: refused like an oversized one
            return {};
        }
        if (got == 0) {
            break;
        }
        body.append(chunk, static_cast<std::size_t>(got));
    }
    if (body.size() > limit) {
        oversized = true;
        body.clear();
    }
    return body;
}

// The label of the window a view belongs to, kept on the view.
constexpr const char* window_label_key = "truss-window-label";

// The user message that carries a request from the web-process extension, and its reply.
constexpr const char* extension_message_name = "truss-ipc";

std::string_view window_label(WebKitWebView* view) {
    const auto* label = view != nullptr
                            ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), window_label_key))
                            : nullptr;
    return label != nullptr ? std::string_view(label) : std::string_view();
}

// A request from the web-process extension: the origin it carries is the security origin of the
// document that sent it, as the web process held it when the document sent it; no page can set it.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), extension_message_name) != 0) {
        return FALSE;
    }
    const auto* environment = static_cast<const ViewEnvironment*>(data);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    BridgeAnswer answer{BridgeAnswer::Kind::dropped, {}};
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
        const char* origin = nullptr;
        gsize length = 0;
        g_variant_get_child(parameters, 0, "&s", &origin);
        GVariant* body_value = g_variant_get_child_value(parameters, 1);
        const char* body = g_variant_get_string(body_value, &length);
        const bool oversized = length > transport::max_request_bytes;
        answer = environment->bridge(
            TransportRequest{origin, oversized ? std::string_view() : std::string_view(body, length),
                             oversized, window_label(view)});
        g_variant_unref(body_value);
    }
    webkit_user_message_send_reply(
        message, webkit_user_message_new(extension_message_name,
                                         g_variant_new("(is)", answer_status(answer.kind), answer.body.c_str())));
    return TRUE;
}

void on_bridge_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* environment = static_cast<const ViewEnvironment*>(data);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method == nullptr || g_strcmp0(method, "POST") != 0) {
        finish(request, transport::status_dropped, "text/plain", {}, true);
        return;
    }
    // The origin comes from the engine: fetch() sets Origin on every cross-origin POST, and pages
    // cannot set that header themselves.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    bool oversized = false;
    const std::string body = read_body(request, transport::max_request_bytes, oversized);
    const BridgeAnswer answer = environment->bridge(
        TransportRequest{origin != nullptr ? std::string_view(origin) : std::string_view(), body, oversized,
                         window_label(webkit_uri_scheme_request_get_web_view(request))});
    finish(request, answer_status(answer.kind),
           answer.kind == BridgeAnswer::Kind::dropped ? "text/plain" : "application/json", answer.body, true);
}

void on_own_origin_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* environment = static_cast<const ViewEnvironment*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto answer = environment->own_origin
                      ? environment->own_origin(path != nullptr ? path : "/")
                      : Result<OwnOriginAnswer, std::string>(unexpected(std::string("no assets")));
    if (!answer) {
        finish(request, 404, "text/plain", answer.error(), false);
        return;
    }
    finish(request, 200, answer->content_type.c_str(), std::move(answer->body), false);
}

} // namespace

void serve_transport(WebKitWebContext* context, const ViewEnvironment& environment) {
    auto* data = const_cast<ViewEnvironment*>(&environment); // the handlers only read it
    const std::string bridge_scheme(transport::bridge_scheme);
    const std::string own_scheme(transport::own_origin_scheme);
    webkit_web_context_register_uri_scheme(context, bridge_scheme.c_str(), &on_bridge_request, data, nullptr);
    webkit_web_context_register_uri_scheme(context, own_scheme.c_str(), &on_own_origin_request, data, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Pages of any origin may post to the bridge and read its answers; neither scheme counts as mixed
    // content on an HTTPS page.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, bridge_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, own_scheme.c_str());
    if (const char* extensions = web_extension_directory(); extensions != nullptr) {
        webkit_web_context_set_web_extensions_directory(context, extensions);
    }
}

void carry_bridge_messages(WebKitWebView* view, std::string_view label, const ViewEnvironment& environment) {
    g_object_set_data_full(G_OBJECT(view), window_label_key, g_strndup(label.data(), label.size()), g_free);
    g_signal_connect(view, "user-message-received", G_CALLBACK(&on_user_message),
                     const_cast<ViewEnvironment*>(&environment));
}

} // namespace tressival::shell::linux_backend
