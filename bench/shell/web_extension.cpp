// The web-process half of the minimal program's "extension" round trip: the engine's web-process
// extension gives every document a function that carries a request, together with the document's
// address as the web process knows it (a page cannot change it), to the native side as a user
// message, and hands the reply back to the page:
//
//   window.__benchExtension(command, resolve, reject)
//
// It shows what a bridge costs that learns each request's origin from the engine without going
// through a custom-scheme fetch.
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

struct Document {
    WebKitWebPage* page;
    std::string uri;
};

struct Pending {
    JSCValue* resolve;
    JSCValue* reject;
};

void settle(JSCValue* function, const char* text) {
    JSCValue* result = jsc_value_function_call(function, G_TYPE_STRING, text, G_TYPE_NONE);
    g_clear_object(&result);
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
    if (reply != nullptr) {
        GVariant* parameters = webkit_user_message_get_parameters(reply);
        const bool refused = g_strcmp0(webkit_user_message_get_name(reply), "refused") == 0;
        const char* text = parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                               ? g_variant_get_string(parameters, nullptr)
                               : "";
        settle(refused ? pending->reject : pending->resolve, text);
        g_object_unref(reply);
    } else {
        settle(pending->reject, error->message);
        g_error_free(error);
    }
    g_object_unref(pending->resolve);
    g_object_unref(pending->reject);
    delete pending;
}

void send(JSCValue* command, JSCValue* resolve, JSCValue* reject, gpointer data) {
    const auto* document = static_cast<const Document*>(data);
    char* text = jsc_value_to_string(command);
    WebKitUserMessage* message =
        webkit_user_message_new("bench", g_variant_new("(ss)", document->uri.c_str(), text != nullptr ? text : ""));
    g_free(text);
    auto* pending = new Pending{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
    webkit_web_page_send_message_to_view(document->page, message, nullptr, on_reply, pending);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* document = new Document{page, webkit_frame_get_uri(frame) != nullptr ? webkit_frame_get_uri(frame) : ""};
    JSCValue* function = jsc_value_new_function(
        context, "__benchExtension", G_CALLBACK(send), document,
        [](gpointer data) { delete static_cast<Document*>(data); }, G_TYPE_NONE, 3, JSC_TYPE_VALUE,
        JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    jsc_context_set_value(context, "__benchExtension", function);
    g_object_unref(function);
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
