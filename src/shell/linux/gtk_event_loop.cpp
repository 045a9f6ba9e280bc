// The event loop, windows and browser views on GTK 3 and WebKitGTK 4.1.
#include "shell/event_loop.hpp"
#include "shell/linux/profile.hpp"
#include "shell/transport.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace tressival::shell {
namespace {

// Drops one reference. Null is skipped, so an empty or reset pointer needs no check.
template <class T> struct GObjectUnref {
    void operator()(T* object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
// Owns one reference, taken over from the call that made the object, and releases it when it goes
// out of scope.
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Copies the bytes into GLib memory that the stream frees with g_free, so the stream does not
// depend on the std::string it was given.
GObjectPtr<GInputStream> bytes_stream(std::string data) {
    const gsize size = data.size();
    auto* copy = static_cast<char*>(g_memdup2(data.data(), size));
    return GObjectPtr<GInputStream>(
        g_memory_input_stream_new_from_data(copy, static_cast<gssize>(size), g_free));
}

// Answers a scheme request in full. The body becomes a stream of known length, and the status,
// type and headers are set. `no-store` keeps the engine from caching bridge or asset answers.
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
    // No body at all is an empty, not oversized, body.
    if (stream == nullptr) {
        return body;
    }
    GObjectPtr<GInputStream> owned(stream);
    char chunk[16384];
    // Reading stops as soon as the body holds more than `limit` bytes, so at most one chunk beyond
    // the limit is buffered. With a limit of 100000, seven 16384-byte chunks (114688 bytes) end
    // the loop.
    while (body.size() <= limit) {
        GError* raw_error = nullptr;
        const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &raw_error);
        if (got < 0) {
            std::unique_ptr<GError, GErrorFree> error(raw_error);
            oversized = true; // unreadable: refused like an oversized one
            return {};
        }
        // A read of 0 bytes is the end of the stream.
        if (got == 0) {
            break;
        }
        body.append(chunk, static_cast<std::size_t>(got));
    }
    // An oversized body is cleared, so the bridge sees only the flag and never a partial body.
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

// One GtkWindow per window, each holding one browser view. Contexts are shared by profile folder
// and proxy, and one content manager serves every view. Scheme and message handlers get `this` as
// their data, so the loop must outlive every context and view; the destructor releases them first.
class GtkEventLoop final : public EventLoop {
  public:
    explicit GtkEventLoop(ViewEnvironment environment) : environment_(std::move(environment)) {}

    ~GtkEventLoop() override { release_views(); }

    Result<void, ShellError> create_window(const WindowSpec& spec,
                                           const std::optional<WindowIcon>& icon) override;
    int run(std::function<void()> on_start) override;
    // gtk_main_quit only ends a running gtk_main. Before or after the loop, the request is kept in
    // `exit_requested_`, and `run` then skips the loop.
    void exit(int code) override {
        exit_code_ = code;
        if (running_) {
            gtk_main_quit();
        } else {
            exit_requested_ = true;
        }
    }

  private:
    Result<WebKitWebContext*, ShellError> context_for(const WindowSpec& spec);
    WebKitUserContentManager* content_manager();
    void release_views();
    static void on_bridge_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_own_origin_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_window_destroyed(GtkWidget* widget, gpointer self);
    static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);

    // Read by every handler registered with `this`. It is declared first, so it is destroyed after
    // the other members.
    ViewEnvironment environment_;
    // Browser contexts by profile folder ("" for a window that keeps nothing) and proxy.
    std::map<std::string, GObjectPtr<WebKitWebContext>> contexts_;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    // In creation order. `release_views` destroys them from the back.
    std::vector<GtkWidget*> windows_;
    int exit_code_ = 0;
    bool running_ = false;
    bool exit_requested_ = false;
};

// Maps the bridge's answer to the transport status. Dropped, and any value outside the enum, fall
// through to status_dropped.
int status_of(BridgeAnswer::Kind kind) {
    switch (kind) {
    case BridgeAnswer::Kind::resolved:
        return transport::status_resolved;
    case BridgeAnswer::Kind::rejected:
        return transport::status_rejected;
    case BridgeAnswer::Kind::dropped:
        break;
    }
    return transport::status_dropped;
}

// The label is stored on the view as its own copy when the window is made. A missing view or label
// gives an empty label.
std::string_view window_label(WebKitWebView* view) {
    const auto* label = view != nullptr
                            ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), window_label_key))
                            : nullptr;
    return label != nullptr ? std::string_view(label) : std::string_view();
}

// A request from the web-process extension: the origin it carries is the one the web process took
// from the document's address, not anything the page said.
gboolean GtkEventLoop::on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
    // Messages with other names are left to other handlers by returning FALSE.
    if (g_strcmp0(webkit_user_message_get_name(message), extension_message_name) != 0) {
        return FALSE;
    }
    auto* loop = static_cast<GtkEventLoop*>(self);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    // Stays dropped unless the parameters are a pair of strings.
    BridgeAnswer answer{BridgeAnswer::Kind::dropped, {}};
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
        const char* origin = nullptr;
        gsize length = 0;
        // "&s" borrows the origin from `parameters` without copying it, so it is valid only while
        // the message lives.
        g_variant_get_child(parameters, 0, "&s", &origin);
        // The child value is a new reference, and `body` points into it. The bridge must therefore
        // be called before the unref below.
        GVariant* body_value = g_variant_get_child_value(parameters, 1);
        const char* body = g_variant_get_string(body_value, &length);
        // An oversized body is passed as empty with the flag set, so the bridge refuses it without
        // seeing its contents.
        const bool oversized = length > transport::max_request_bytes;
        answer = loop->environment_.bridge(
            TransportRequest{origin, oversized ? std::string_view() : std::string_view(body, length),
                             oversized, window_label(view)});
        g_variant_unref(body_value);
    }
    // Past the name check, every path sends a reply, even for a dropped request, so the
    // extension's pending message always completes.
    webkit_user_message_send_reply(
        message, webkit_user_message_new(extension_message_name,
                                         g_variant_new("(is)", status_of(answer.kind), answer.body.c_str())));
    return TRUE;
}

void GtkEventLoop::on_bridge_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // Anything but POST is dropped with an empty body. It stays readable cross-origin so the page
    // can see the status.
    if (method == nullptr || g_strcmp0(method, "POST") != 0) {
        finish(request, transport::status_dropped, "text/plain", {}, true);
        return;
    }
    // The origin comes from the engine: fetch() sets Origin on every cross-origin POST, and pages
    // cannot set that header themselves.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // A missing Origin header reaches the bridge as an empty origin.
    const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    bool oversized = false;
    const std::string body = read_body(request, transport::max_request_bytes, oversized);
    const BridgeAnswer answer = loop->environment_.bridge(
        TransportRequest{origin != nullptr ? std::string_view(origin) : std::string_view(), body, oversized,
                         window_label(webkit_uri_scheme_request_get_web_view(request))});
    // Dropped answers are plain text; resolved and rejected answers are JSON.
    finish(request, status_of(answer.kind),
           answer.kind == BridgeAnswer::Kind::dropped ? "text/plain" : "application/json", answer.body, true);
}

void GtkEventLoop::on_own_origin_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // With no resolver set, every asset request gets 404 "no assets". A null path is asked for as
    // "/".
    auto answer = loop->environment_.own_origin
                      ? loop->environment_.own_origin(path != nullptr ? path : "/")
                      : Result<OwnOriginAnswer, std::string>(unexpected(std::string("no assets")));
    if (!answer) {
        // Own-origin answers carry no Access-Control header, so other origins cannot read them.
        finish(request, 404, "text/plain", answer.error(), false);
        return;
    }
    finish(request, 200, answer->content_type.c_str(), std::move(answer->body), false);
}

// Fires only for windows closed while the loop runs. `release_views` disconnects this handler
// before destroying a window, so teardown never re-enters `exit` or edits `windows_` while it is
// being emptied.
void GtkEventLoop::on_window_destroyed(GtkWidget* widget, gpointer self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    std::erase(loop->windows_, widget);
    if (loop->windows_.empty()) {
        loop->exit(0);
    }
}

// Made on the first window and shared by all views. The start scripts go in in their order, into
// every frame, at document start.
WebKitUserContentManager* GtkEventLoop::content_manager() {
    if (!content_manager_) {
        content_manager_.reset(webkit_user_content_manager_new());
        for (const std::string& source : environment_.start_scripts) {
            WebKitUserScript* script =
                webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(content_manager_.get(), script);
            webkit_user_script_unref(script);
        }
    }
    return content_manager_.get();
}

Result<WebKitWebContext*, ShellError> GtkEventLoop::context_for(const WindowSpec& spec) {
    std::string folder;
    // A window that keeps nothing leaves `folder` empty, so it gets the "" context with ephemeral
    // storage.
    if (!spec.incognito) {
        if (spec.data_directory) {
            folder = *spec.data_directory;
        } else {
            // Without an explicit data directory, the folder is found from the profile identifier
            // and environment variables read through std::getenv.
            auto found = linux_backend::profile_directory(environment_.profile_identifier, &std::getenv);
            if (!found) {
                return unexpected(ShellError{found.error()});
            }
            folder = found->string();
        }
        if (auto made = linux_backend::ensure_private_directory(folder); !made) {
            return unexpected(ShellError{"cannot prepare the browser profile folder: " + made.error()});
        }
    }
    // Windows share a context when they share a profile folder and a proxy.
    const std::string key = folder + '\n' + spec.proxy_url.value_or("");
    if (auto existing = contexts_.find(key); existing != contexts_.end()) {
        return existing->second.get();
    }

    GObjectPtr<WebKitWebsiteDataManager> data;
    if (folder.empty()) {
        data.reset(webkit_website_data_manager_new_ephemeral());
    } else {
        // Cache and data live under the same profile folder, with the cache in its own subfolder.
        const std::string cache = folder + "/cache";
        data.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
                                                            "base-data-directory", folder.c_str(),
                                                            "base-cache-directory", cache.c_str(), nullptr)));
    }
    // A custom proxy with no list of hosts to bypass, so every request of this context goes
    // through it.
    if (spec.proxy_url) {
        WebKitNetworkProxySettings* proxy =
            webkit_network_proxy_settings_new(spec.proxy_url->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                               proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    // Only a context with a folder keeps cookies on disk, in one SQLite file inside it.
    if (!folder.empty()) {
        const std::string cookies = folder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                     cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // The scheme names are copied into strings for the null-terminated pointers the calls below
    // need.
    const std::string bridge_scheme(transport::bridge_scheme);
    const std::string own_scheme(transport::own_origin_scheme);
    // Both handlers get `this`. The contexts are held in `contexts_` and released before the loop
    // goes.
    webkit_web_context_register_uri_scheme(context.get(), bridge_scheme.c_str(), &on_bridge_request, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(context.get(), own_scheme.c_str(), &on_own_origin_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    // Pages of any origin may post to the bridge and read its answers; neither scheme counts as mixed
    // content on an HTTPS page.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, bridge_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, own_scheme.c_str());
    // Before the context's first view, so that its web processes start with the extension.
    webkit_web_context_set_web_extensions_directory(context.get(), TRESSIVAL_WEB_EXTENSION_DIR);
    WebKitWebContext* raw = context.get();
    contexts_.emplace(key, std::move(context));
    return raw;
}

// Logical sizes are rounded by adding 0.5 and truncating, which holds for non-negative values: a
// width of 799.6 becomes 800. A missing minimum side is 0 and a missing maximum side G_MAXSHORT
// (32767).
void apply_window_settings(GtkWindow* window, const WindowSpec& spec) {
    gtk_window_set_title(window, spec.title.c_str());
    const int width = static_cast<int>(spec.width + 0.5);
    const int height = static_cast<int>(spec.height + 0.5);
    gtk_window_set_default_size(window, width, height);
    gtk_window_set_resizable(window, spec.resizable);
    if (spec.min_width || spec.min_height || spec.max_width || spec.max_height) {
        GdkGeometry geometry{};
        int hints = 0;
        if (spec.min_width || spec.min_height) {
            geometry.min_width = static_cast<int>(spec.min_width.value_or(0) + 0.5);
            geometry.min_height = static_cast<int>(spec.min_height.value_or(0) + 0.5);
            hints |= GDK_HINT_MIN_SIZE;
        }
        if (spec.max_width || spec.max_height) {
            geometry.max_width = static_cast<int>(spec.max_width.value_or(G_MAXSHORT) + 0.5);
            geometry.max_height = static_cast<int>(spec.max_height.value_or(G_MAXSHORT) + 0.5);
            hints |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    }
    // An explicit position needs both coordinates; with only one given, centring, if asked for,
    // applies instead.
    if (spec.x && spec.y) {
        gtk_window_move(window, static_cast<int>(*spec.x), static_cast<int>(*spec.y));
    } else if (spec.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    gtk_window_set_deletable(window, spec.closable);
    gtk_window_set_decorated(window, spec.decorations);
    gtk_window_set_accept_focus(window, spec.focusable);
    // Focus on showing is taken only by a window that may take focus at all.
    gtk_window_set_focus_on_map(window, spec.focus && spec.focusable);
    gtk_window_set_keep_above(window, spec.always_on_top);
    gtk_window_set_keep_below(window, spec.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    // Skipping the taskbar also keeps the window out of the pager.
    gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
    if (spec.visible_on_all_workspaces) {
        gtk_window_stick(window);
    }
    if (spec.maximized) {
        gtk_window_maximize(window);
    }
    if (spec.fullscreen) {
        gtk_window_fullscreen(window);
    }
    // Transparency uses the screen's RGBA visual where it has one. The window is made
    // app-paintable either way, so GTK does not paint its own background.
    if (spec.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(GTK_WIDGET(window), visual);
        }
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
    // The preference is set on the default settings object, which every window of the process
    // shares; the last window with a non-system theme decides it.
    if (spec.theme != WindowSpec::Theme::system) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     spec.theme == WindowSpec::Theme::dark, nullptr);
    }
}

// Window-manager functions GTK has no setter for: they apply once the window exists on the display.
void restrict_functions(GtkWidget* widget, gpointer data) {
    // `data` is the copy of the spec made in `create_window`, deleted with the handler, so it
    // outlives the window's realisation.
    const auto* spec = static_cast<const WindowSpec*>(data);
    int functions = GDK_FUNC_ALL;
    if (!spec->minimizable) {
        functions |= GDK_FUNC_MINIMIZE; // with GDK_FUNC_ALL set, listed functions are the ones removed
    }
    if (!spec->maximizable) {
        functions |= GDK_FUNC_MAXIMIZE;
    }
    // Runs after realisation, when the window exists on the display and gtk_widget_get_window
    // returns it.
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    // Rows of 8-bit RGBA, four bytes a pixel: a 32 by 32 icon has rows of 128 bytes and 4096 bytes
    // in all.
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    g_bytes_unref(bytes);
    gtk_window_set_icon(window, pixbuf.get());
}

// Ctrl with plus, minus or zero zooms the page in, out or back, as browsers do.
gboolean on_zoom_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    // Without Ctrl the key goes on to the page.
    if ((event->state & GDK_CONTROL_MASK) == 0) {
        return FALSE;
    }
    auto* view = WEBKIT_WEB_VIEW(widget);
    const double level = webkit_web_view_get_zoom_level(view);
    switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        // Steps of 0.1 between 0.25 and 5.0: from 1.0 one step in gives 1.1, and from 4.95 it
        // stops at 5.0.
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
    // Developer tools are off unless the spec turns them on.
    webkit_settings_set_enable_developer_extras(settings, spec.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings, !spec.javascript_disabled);
    // Channels from 0 to 255 become fractions: 128 gives about 0.502. Transparency forces alpha to
    // 0 whatever colour was given.
    GdkRGBA colour{1, 1, 1, 1};
    if (spec.background_color) {
        colour = GdkRGBA{spec.background_color->red / 255.0, spec.background_color->green / 255.0,
                         spec.background_color->blue / 255.0, spec.background_color->alpha / 255.0};
    }
    if (spec.transparent) {
        colour.alpha = 0;
    }
    // With neither a colour nor transparency, the engine's own background is left in place.
    if (spec.background_color || spec.transparent) {
        webkit_web_view_set_background_color(view, &colour);
    }
    if (!spec.drag_drop_enabled) {
        gtk_drag_dest_unset(GTK_WIDGET(view));
    }
    if (spec.zoom_hotkeys_enabled) {
        g_signal_connect(view, "key-press-event", G_CALLBACK(&on_zoom_key), nullptr);
    }
}

// Builds the window and its view, then loads the start address. A failure before the window exists
// leaves nothing behind; a view that cannot be made destroys the new window before returning.
Result<void, ShellError> GtkEventLoop::create_window(const WindowSpec& spec,
                                                     const std::optional<WindowIcon>& icon) {
    GtkWindow* parent = nullptr;
    if (spec.parent) {
        // Parents are found by widget name, which is the window's label. The loop does not stop at
        // a match, so with duplicate labels the last match wins.
        for (GtkWidget* existing : windows_) {
            if (*spec.parent == gtk_widget_get_name(existing)) {
                parent = GTK_WINDOW(existing);
            }
        }
        if (parent == nullptr) {
            return unexpected(ShellError{"the parent window `" + *spec.parent + "` of window `" + spec.label +
                                         "` does not exist"});
        }
    }
    auto context = context_for(spec);
    if (!context) {
        return unexpected(std::move(context.error()));
    }
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_widget_set_name(widget, spec.label.c_str());
    apply_window_settings(window, spec);
    if (parent != nullptr) {
        gtk_window_set_transient_for(window, parent);
    }
    if (icon && icon->valid()) {
        set_icon(window, *icon);
    }
    // The realize handler needs the spec later, so it gets a heap copy that the closure deletes
    // when the handler goes.
    if (!spec.minimizable || !spec.maximizable) {
        auto* kept = new WindowSpec(spec);
        g_signal_connect_data(
            widget, "realize", G_CALLBACK(restrict_functions), kept,
            [](gpointer data, GClosure*) { delete static_cast<WindowSpec*>(data); },
            static_cast<GConnectFlags>(G_CONNECT_AFTER));
    }

    // Every view of one context shares its web processes' settings; every view of the loop shares
    // the content manager, so each page gets the same start scripts.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context,
                                              "user-content-manager", content_manager(), nullptr));
    if (view == nullptr) {
        gtk_widget_destroy(widget);
        return unexpected(ShellError{"the browser view of window `" + spec.label + "` could not be created"});
    }
    apply_view_settings(view, spec);
    g_signal_connect(view, "user-message-received", G_CALLBACK(&on_user_message), this);
    // A window that cannot be resized is held at its size by the view's size request.
    if (!spec.resizable) {
        gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(spec.width + 0.5),
                                    static_cast<int>(spec.height + 0.5));
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Kept before the handler is connected, so a destroy signal always finds the window in
    // `windows_`.
    windows_.push_back(widget);
    g_object_set_data_full(G_OBJECT(view), window_label_key, g_strdup(spec.label.c_str()), g_free);
    g_signal_connect(widget, "destroy", G_CALLBACK(&on_window_destroyed), this);
    webkit_web_view_load_uri(view, spec.start_url.c_str());
    // A hidden window still has its view shown, so a later gtk_widget_show of the window alone
    // displays the page.
    if (spec.visible) {
        gtk_widget_show_all(widget);
    } else {
        gtk_widget_show(GTK_WIDGET(view));
    }
    return {};
}

// The signal sources exist before `on_start`. An `exit` during start-up only sets
// `exit_requested_`, and gtk_main is then never entered.
int GtkEventLoop::run(std::function<void()> on_start) {
    // The quit message: SIGINT and SIGTERM end the loop as a closed last window does.
    const auto quit = [](gpointer self) -> gboolean {
        static_cast<GtkEventLoop*>(self)->exit(0);
        return G_SOURCE_CONTINUE;
    };
    const guint sigint = g_unix_signal_add(SIGINT, quit, this);
    const guint sigterm = g_unix_signal_add(SIGTERM, quit, this);

    on_start();
    if (!exit_requested_) {
        running_ = true;
        gtk_main();
        running_ = false;
    }
    // Removed before `release_views` drains pending events, so no quit handler runs during
    // teardown.
    g_source_remove(sigint);
    g_source_remove(sigterm);
    release_views();
    return exit_code_;
}

// Also called from the destructor; after `run` has emptied everything, that second call finds
// nothing to destroy.
void GtkEventLoop::release_views() {
    // Destroying the views lets their pages unload and the engine write what they stored; then the
    // contexts (and their data managers) go, and the loop runs until the toolkit has nothing pending.
    while (!windows_.empty()) {
        GtkWidget* window = windows_.back();
        // Disconnecting first keeps `on_window_destroyed` from erasing from `windows_` and calling
        // `exit` while this loop empties it.
        g_signal_handlers_disconnect_by_data(window, this);
        windows_.pop_back();
        gtk_widget_destroy(window);
    }
    content_manager_.reset();
    contexts_.clear();
    // Pending work of the destroyed views and contexts is handled now, without blocking, until
    // nothing is left.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace

namespace platform {

Result<std::unique_ptr<EventLoop>, ShellError> create_event_loop(ViewEnvironment environment) {
    // Fails when no display can be opened; the error names the DISPLAY value, or "unset" when the
    // variable is missing.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return unexpected(ShellError{std::string("cannot open a display (DISPLAY=") +
                                     (display != nullptr ? display : "unset") + ")"});
    }
    return std::unique_ptr<EventLoop>(std::make_unique<GtkEventLoop>(std::move(environment)));
}

} // namespace platform
} // namespace tressival::shell
