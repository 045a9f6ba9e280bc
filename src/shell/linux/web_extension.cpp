// The web-process half of the command bridge. Every document gets a function that carries a request
// to the native side as a user message, together with the document's origin as the web process
// knows it from the frame's address (a page cannot change it), and hands the answer back:
//
//   __truss_post__(body, settle)   settle(status, text) is called once with the bridge's answer
//
// The page script takes the function and removes it from the global object before any page script
// runs. Where this module is not loaded, the page script posts through the bridge scheme instead.
#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* message_name = "truss-ipc";

// The serialised origin of a document's address: scheme, host and port for hierarchical addresses,
// "null" for everything else (about:, data:, blob: and the like get no trust of their own).
std::string origin_of(const char* uri) {
    if (uri == nullptr) {
        return "null";
    }
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) {
        return "null";
    }
    std::string origin = "null";
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    if (scheme != nullptr && host != nullptr && host[0] != '\0') {
        origin.assign(scheme).append("://").append(host);
        if (g_uri_get_port(parsed) > 0) {
            origin.append(":").append(std::to_string(g_uri_get_port(parsed)));
        }
    }
    g_uri_unref(parsed);
    return origin;
}

struct Document {
    WebKitWebPage* page;
    std::string origin;
};

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
    auto* settle = static_cast<JSCValue*>(data);
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
    gint32 status = 0;
    const char* text = "";
    GVariant* parameters = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(is)"))) {
        g_variant_get(parameters, "(i&s)", &status, &text);
    } else if (error != nullptr) {
        text = error->message;
    }
    JSCValue* ignored = jsc_value_function_call(settle, G_TYPE_INT, status, G_TYPE_STRING, text, G_TYPE_NONE);
    g_clear_object(&ignored);
    g_clear_object(&reply);
    g_clear_error(&error);
    g_object_unref(settle);
}

void post(JSCValue* body, JSCValue* settle, gpointer data) {
    const auto* document = static_cast<const Document*>(data);
    if (!jsc_value_is_function(settle)) {
        return;
    }
    char* text = jsc_value_to_string(body);
    WebKitUserMessage* message = webkit_user_message_new(
        message_name, g_variant_new("(ss)", document->origin.c_str(), text != nullptr ? text : ""));
    g_free(text);
    webkit_web_page_send_message_to_view(document->page, message, nullptr, on_reply, g_object_ref(settle));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* document = new Document{page, origin_of(webkit_frame_get_uri(frame))};
    JSCValue* function = jsc_value_new_function(
        context, "__truss_post__", G_CALLBACK(post), document,
        [](gpointer data) { delete static_cast<Document*>(data); }, G_TYPE_NONE, 2, JSC_TYPE_VALUE,
        JSC_TYPE_VALUE);
    jsc_context_set_value(context, "__truss_post__", function);
    g_object_unref(function);
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
