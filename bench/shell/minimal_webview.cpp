// The reference that the shell's whole-process benchmarks measure Tressival against: the least a
// GTK 3 program needs to show one page in WebKitGTK. One window, one web view, one load of the URL
// given on the command line, and nothing else.
//
//   bench_minimal_webview [--bridge=reply|message|scheme|extension] <url>
//
// With --bridge the program also answers the page through one of the engine's own page-to-native
// round trips, so the bridge benchmark has a floor to compare with. Each answer is the refusal that
// Tressival's bridge gives, so both sides carry the same text back:
//   reply    window.webkit.messageHandlers.bench.postMessage(command) returns a promise; the native
//            side rejects it through the engine's script-message reply.
//   message  the same post without a reply; the native side settles the page's promise by running
//            a script in the page (window.__benchSettle(id, text)).
//   scheme   fetch("bench-ipc://localhost/", {method: "POST", body: command}); the native side
//            answers the custom scheme request with status 403 and the text.
//   extension  window.__benchExtension(command, resolve, reject), which the program's web-process
//            extension (web_extension.cpp) puts into every document; it sends the command with the
//            document's address as a user message, and the native side replies to it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* handler_name = "bench";
constexpr const char* scheme_name = "bench-ipc";

std::string refusal_for(std::string_view command) {
    std::string text = "Command ";
    text.append(command);
    text.append(" not allowed by ACL");
    return text;
}

std::string string_of(JSCValue* value) {
    char* raw = jsc_value_to_string(value);
    std::string text = raw != nullptr ? raw : "";
    g_free(raw);
    return text;
}

// A JavaScript string literal for any text: JSON's escaping is a subset of JavaScript's.
std::string js_string_literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer) {
    webkit_script_message_reply_return_error_message(reply, refusal_for(string_of(value)).c_str());
    return TRUE;
}

// The page posts {id, command}; the answer settles the promise that the page keeps under that id.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSCValue* id = jsc_value_object_get_property(message, "id");
    JSCValue* command = jsc_value_object_get_property(message, "command");
    const std::string script = "window.__benchSettle(" + std::to_string(jsc_value_to_int32(id)) + ", " +
                               js_string_literal(refusal_for(string_of(command))) + ")";
    g_object_unref(id);
    g_object_unref(command);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    std::string command;
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        char buf[4096];
        gssize n = 0;
        while ((n = g_input_stream_read(body, buf, sizeof buf, nullptr, nullptr)) > 0) {
            command.append(buf, static_cast<std::size_t>(n));
        }
        g_object_unref(body);
    }
    const std::string text = refusal_for(command);
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
    webkit_uri_scheme_response_set_status(response, 403, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (g_strcmp0(webkit_user_message_get_name(message), "bench") != 0 || parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
        return FALSE;
    }
    const char* origin = nullptr;
    const char* command = nullptr;
    g_variant_get(parameters, "(&s&s)", &origin, &command);
    const std::string text = refusal_for(command);
    webkit_user_message_send_reply(message, webkit_user_message_new("refused", g_variant_new_string(text.c_str())));
    return TRUE;
}

bool install_bridge(std::string_view kind, WebKitWebView* view) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (kind == "reply") {
        g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(on_message_with_reply),
                         nullptr);
        return webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                                      nullptr) != FALSE;
    }
    if (kind == "message") {
        g_signal_connect(manager, "script-message-received::bench", G_CALLBACK(on_message), view);
        return webkit_user_content_manager_register_script_message_handler(manager, handler_name) != FALSE;
    }
    if (kind == "scheme") {
        WebKitWebContext* context = webkit_web_view_get_context(view);
        webkit_web_context_register_uri_scheme(context, scheme_name, on_scheme_request, nullptr, nullptr);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                                     scheme_name);
        return true;
    }
    if (kind == "extension") {
        g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), nullptr);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);

    const char* url = nullptr;
    std::string_view bridge;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--bridge=")) {
            bridge = arg.substr(std::strlen("--bridge="));
        } else if (url == nullptr && !arg.starts_with("--")) {
            url = argv[i];
        } else {
            url = nullptr;
            break;
        }
    }
    if (url == nullptr) {
        std::fprintf(stderr, "usage: %s [--bridge=reply|message|scheme|extension] <url>\n", argv[0]);
        return 2;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "minimal");
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 820);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    if (bridge == "extension") {
        // Before the first view, so that its web process starts with the extension.
        webkit_web_context_set_web_extensions_directory(webkit_web_context_get_default(), BENCH_WEB_EXTENSION_DIR);
    }
    GtkWidget* view = webkit_web_view_new();
    if (!bridge.empty() && !install_bridge(bridge, WEBKIT_WEB_VIEW(view))) {
        std::fprintf(stderr, "unknown or unusable bridge: %.*s\n", static_cast<int>(bridge.size()), bridge.data());
        return 2;
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);

    gtk_main();
    return 0;
}
