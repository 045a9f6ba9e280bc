// The event loop on GTK 3: it owns the windows, their browser views and the contexts they share.
#include "shell/event_loop.hpp"

#include "shell/linux/desktop_id.hpp"
#include "shell/linux/gtk_support.hpp"
#include "shell/linux/view.hpp"
#include "shell/linux/window.hpp"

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

namespace tressival::shell {
namespace {

using linux_backend::GObjectPtr;

class GtkEventLoop final : public EventLoop {
  public:
    explicit GtkEventLoop(ViewEnvironment environment) : environment_(std::move(environment)) {}

    ~GtkEventLoop() override { release_views(); }

    Result<void, ShellError> create_window(const WindowSpec& spec,
                                           const std::optional<WindowIcon>& icon) override;
    int run(std::function<void()> on_start) override;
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
    static void on_window_destroyed(GtkWidget* widget, gpointer self);

    // Read by the handlers of every context and view, so it outlives them all.
    ViewEnvironment environment_;
    // Browser contexts by profile folder ("" for a window that keeps nothing) and proxy.
    std::map<std::string, GObjectPtr<WebKitWebContext>> contexts_;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    std::vector<GtkWidget*> windows_;
    int exit_code_ = 0;
    bool running_ = false;
    bool exit_requested_ = false;
};

void GtkEventLoop::on_window_destroyed(GtkWidget* widget, gpointer self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    std::erase(loop->windows_, widget);
    if (loop->windows_.empty()) {
        loop->exit(0);
    }
}

WebKitUserContentManager* GtkEventLoop::content_manager() {
    if (!content_manager_) {
        content_manager_ = linux_backend::new_content_manager(environment_.bridge_script, environment_.start_scripts);
    }
    return content_manager_.get();
}

Result<WebKitWebContext*, ShellError> GtkEventLoop::context_for(const WindowSpec& spec) {
    auto folder = linux_backend::prepare_profile_folder(spec, environment_.profile_identifier);
    if (!folder) {
        return unexpected(std::move(folder.error()));
    }
    // Windows share a context when they share a profile folder and a proxy.
    const std::string key = *folder + '\n' + spec.proxy_url.value_or("");
    if (auto existing = contexts_.find(key); existing != contexts_.end()) {
        return existing->second.get();
    }
    auto context = linux_backend::new_web_context(*folder, spec.proxy_url, environment_);
    WebKitWebContext* raw = context.get();
    contexts_.emplace(key, std::move(context));
    return raw;
}

Result<void, ShellError> GtkEventLoop::create_window(const WindowSpec& spec,
                                                     const std::optional<WindowIcon>& icon) {
    GtkWindow* parent = nullptr;
    if (spec.parent) {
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
    GtkWidget* widget = linux_backend::new_window(spec, parent, icon);
    WebKitWebView* view = linux_backend::new_web_view(*context, content_manager(), spec, environment_);
    if (view == nullptr) {
        gtk_widget_destroy(widget);
        return unexpected(ShellError{"the browser view of window `" + spec.label + "` could not be created"});
    }
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
    windows_.push_back(widget);
    g_signal_connect(widget, "destroy", G_CALLBACK(&on_window_destroyed), this);
    webkit_web_view_load_uri(view, spec.start_url.c_str());
    if (spec.visible) {
        gtk_widget_show_all(widget);
    } else {
        gtk_widget_show(GTK_WIDGET(view));
    }
    return {};
}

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
    g_source_remove(sigint);
    g_source_remove(sigterm);
    release_views();
    return exit_code_;
}

void GtkEventLoop::release_views() {
    // Destroying the views lets their pages unload and the engine write what they stored; then the
    // contexts (and their data managers) go, and the loop runs until the toolkit has nothing pending.
    while (!windows_.empty()) {
        GtkWidget* window = windows_.back();
        g_signal_handlers_disconnect_by_data(window, this);
        windows_.pop_back();
        gtk_widget_destroy(window);
    }
    content_manager_.reset();
    contexts_.clear();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace

namespace platform {

Result<std::unique_ptr<EventLoop>, ShellError> create_event_loop(ViewEnvironment environment) {
    if (!linux_backend::init_toolkit_with_desktop_id()) {
        const char* display = std::getenv("DISPLAY");
        return unexpected(ShellError{std::string("cannot open a display (DISPLAY=") +
                                     (display != nullptr ? display : "unset") + ")"});
    }
    return std::unique_ptr<EventLoop>(std::make_unique<GtkEventLoop>(std::move(environment)));
}

} // namespace platform
} // namespace tressival::shell
