// The web-process half of the command bridge. In the bridge's own script world, and only there, every
// document gets a function that carries a request to the native side as a user message, together with
// the document's origin, and hands the answer back:
//
//   __truss_post__(body, settle)   settle(status, text) is called once with the bridge's answer
//
// No script of the page runs in that world, so none can call the function, replace it or see what
// goes through it. The origin is the one the engine holds for the calling document at the moment it
// sends: its security origin as the document itself reports it there ("null" for an opaque one), not
// the frame's address, which already names a document still on its way while the old one runs.
#include "shell/transport.hpp"

#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* message_name = "truss-ipc";
constexpr const char* function_name = "__truss_post__";

// The page that the function's documents belong to; it may go before a document that still runs.
struct Sender {
    GWeakRef page;
};

// The serialised origin of the document whose global object the running function belongs to.
std::string calling_origin() {
    JSCContext* context = jsc_context_get_current();
    if (context == nullptr) {
        return "null";
    }
    std::string origin = "null";
    JSCValue* value = jsc_context_get_value(context, "origin");
    if (value != nullptr && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        if (text != nullptr) {
            origin = text;
        }
        g_free(text);
    }
    g_clear_object(&value);
    return origin;
}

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
    auto* sender = static_cast<Sender*>(data);
    if (!jsc_value_is_string(body) || !jsc_value_is_function(settle)) {
        return;
    }
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&sender->page));
    if (page == nullptr) {
        return;
    }
    const std::string origin = calling_origin();
    char* text = jsc_value_to_string(body);
    WebKitUserMessage* message =
        webkit_user_message_new(message_name, g_variant_new("(ss)", origin.c_str(), text != nullptr ? text : ""));
    g_free(text);
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, g_object_ref(settle));
    g_object_unref(page);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* sender = new Sender{};
    g_weak_ref_init(&sender->page, page);
    JSCValue* function = jsc_value_new_function(
        context, function_name, G_CALLBACK(post), sender,
        [](gpointer data) {
            auto* gone = static_cast<Sender*>(data);
            g_weak_ref_clear(&gone->page);
            delete gone;
        },
        G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    // Defined, not assigned: nothing on the global object's prototypes is run or told.
    jsc_value_object_define_property_data(global, function_name, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    // The world lives as long as the web process; user scripts of the same name run in it.
    const std::string name(tressival::shell::transport::bridge_world);
    WebKitScriptWorld* world = webkit_script_world_new_with_name(name.c_str());
    g_signal_connect(world, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}
