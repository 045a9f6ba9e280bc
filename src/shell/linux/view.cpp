// Browser views and their contexts on WebKitGTK 4.1.
#include "shell/linux/view.hpp"

#include "shell/linux/profile.hpp"
#include "shell/linux/transport.hpp"
#include "shell/transport.hpp"
#include "shell/linux/window.hpp"

#include <algorithm>
#include <cstdlib>

namespace tressival::shell::linux_backend {
namespace {

// Ctrl with plus, minus or zero zooms the page in, out or back, as browsers do.
gboolean on_zoom_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    // Without Ctrl the key is not handled here; returning FALSE lets the key event go on to the
    // view's other handlers.
    if ((event->state & GDK_CONTROL_MASK) == 0) {
        return FALSE;
    }
    auto* view = WEBKIT_WEB_VIEW(widget);
    // Each press moves the zoom by 0.1 from the current level, within 0.25 to 5.0: from 4.95 plus
    // gives 5.0, and from 0.3 minus gives 0.25.
    const double level = webkit_web_view_get_zoom_level(view);
    switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        webkit_web_view_set_zoom_level(view, std::min(level + 0.1, 5.0));
        return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
        webkit_web_view_set_zoom_level(view, std::max(level - 0.1, 0.25));
        return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
        webkit_web_view_set_zoom_level(view, 1.0);
        return TRUE;
    default:
        return FALSE;
    }
}

void apply_view_settings(WebKitWebView* view, const WindowSpec& spec) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (spec.user_agent) {
        webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
    }
    // Developer extras stay off unless the definition turns them on.
    webkit_settings_set_enable_developer_extras(settings, spec.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings, !spec.javascript_disabled);
    // Opaque white is only a starting value; it reaches the view only when a background colour or
    // transparency is asked for, otherwise the engine's own background stays.
    GdkRGBA colour{1, 1, 1, 1};
    if (spec.background_color) {
        // Channels of 0 to 255 become 0 to 1: red 255 gives 1.0, and alpha 128 gives about 0.502.
        colour = GdkRGBA{spec.background_color->red / 255.0, spec.background_color->green / 255.0,
                         spec.background_color->blue / 255.0, spec.background_color->alpha / 255.0};
    }
    // Transparency overrides any alpha from the background colour but keeps its red, green and
    // blue.
    if (spec.transparent) {
        colour.alpha = 0;
    }
    if (spec.background_color || spec.transparent) {
        webkit_web_view_set_background_color(view, &colour);
    }
    if (!spec.drag_drop_enabled) {
        // Without a drop target, the view takes no dragged data at all.
        gtk_drag_dest_unset(GTK_WIDGET(view));
    }
    if (spec.zoom_hotkeys_enabled) {
        g_signal_connect(view, "key-press-event", G_CALLBACK(&on_zoom_key), nullptr);
    }
}

} // namespace

// An incognito window gets "", which new_web_context takes as a context that keeps nothing. A
// given data_directory takes precedence over the identifier's profile folder. Either folder then
// goes through ensure_private_directory, and its failure is reported with a prefix.
Result<std::string, ShellError> prepare_profile_folder(const WindowSpec& spec, const std::string& identifier) {
    if (spec.incognito) {
        return std::string();
    }
    std::string folder;
    if (spec.data_directory) {
        folder = *spec.data_directory;
    } else {
        auto found = profile_directory(identifier, &std::getenv);
        if (!found) {
            return unexpected(ShellError{found.error()});
        }
        folder = found->string();
    }
    if (auto made = ensure_private_directory(folder); !made) {
        return unexpected(ShellError{"cannot prepare the browser profile folder: " + made.error()});
    }
    return folder;
}

GObjectPtr<WebKitWebContext> new_web_context(const std::string& folder, const std::optional<std::string>& proxy,
                                             const ViewEnvironment& environment) {
    GObjectPtr<WebKitWebsiteDataManager> data;
    // An ephemeral data manager keeps nothing on disk. Otherwise data goes under the folder and
    // the cache under its "cache" subfolder: "/home/u/p" gives "/home/u/p/cache".
    if (folder.empty()) {
        data.reset(webkit_website_data_manager_new_ephemeral());
    } else {
        const std::string cache = folder + "/cache";
        data.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
                                                            "base-data-directory", folder.c_str(),
                                                            "base-cache-directory", cache.c_str(), nullptr)));
    }
    if (proxy) {
        // The proxy applies with no list of hosts to bypass, and the settings object is freed
        // right after it is handed to the manager.
        WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                               settings);
        webkit_network_proxy_settings_free(settings);
    }
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    if (!folder.empty()) {
        // Cookies of a persistent profile are kept in an SQLite file inside the folder,
        // "/home/u/p/cookies.sqlite" in the example above.
        const std::string cookies = folder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                     cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // The schemes are served here, before this function returns and so before any view can be made
    // on the context, as serve_transport requires.
    serve_transport(context.get(), environment);
    return context;
}

GObjectPtr<WebKitUserContentManager> new_content_manager(const std::string& bridge_script,
                                                         const std::vector<std::string>& start_scripts) {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    // An empty bridge script adds no bridge script. The script runs in the world named
    // transport::bridge_world, the same name the web extension gives its world, so only there can
    // it see the extension's function.
    if (!bridge_script.empty()) {
        // Copied into a std::string to get a NUL-terminated name for the C call.
        const std::string world(transport::bridge_world);
        WebKitUserScript* script = webkit_user_script_new_for_world(
            bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            world.c_str(), nullptr, nullptr);
        webkit_user_content_manager_add_script(manager.get(), script);
        // The local reference is dropped once the script has been added.
        webkit_user_script_unref(script);
    }
    // Start scripts are added in the order given, after the bridge script, with no world name, so
    // they run in the page's own world.
    for (const std::string& source : start_scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager.get(), script);
        webkit_user_script_unref(script);
    }
    return manager;
}

WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* scripts, const WindowSpec& spec,
                            const ViewEnvironment& environment) {
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", scripts, nullptr));
    if (view == nullptr) {
        return nullptr;
    }
    // Settings are applied and bridge messages hooked up before the view is returned, so both are
    // in place before the caller loads anything.
    apply_view_settings(view, spec);
    carry_bridge_messages(view, spec.label, environment);
    // For a window that cannot be resized, the view's minimum size becomes the definition's width
    // and height, converted to toolkit units by the desktop scale.
    if (!spec.resizable) {
        gtk_widget_set_size_request(GTK_WIDGET(view), toolkit_length(GTK_WIDGET(view), spec.width),
                                    toolkit_length(GTK_WIDGET(view), spec.height));
    }
    return view;
}

} // namespace tressival::shell::linux_backend
