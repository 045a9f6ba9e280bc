// The event loop on GTK 3: it owns the windows, their browser views and the contexts they share.
#include "shell/event_loop.hpp"

#include "runtime/linux/quit_signals.hpp"
#include "shell/linux/child_processes.hpp"
#include "shell/linux/desktop_id.hpp"
#include "shell/linux/gtk_support.hpp"
#include "shell/linux/view.hpp"
#include "shell/linux/view_recovery.hpp"
#include "shell/linux/window.hpp"

#include <algorithm>
#include <chrono>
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

// How long the program waits at its end for the engine's processes to end by themselves once their
// views and contexts are gone (the network process finishes writing the profile meanwhile). They
// take well under a second, but one that was still being launched must first finish its launch.
constexpr auto child_grace = std::chrono::seconds(5);

// The quit message: SIGINT and SIGTERM, held since the process started, end the loop as a closed last
// window does. Watched from the loop's first moment until the loop has finished ending.
class QuitWatch {
  public:
    explicit QuitWatch(EventLoop& loop) {
        if (const int fd = runtime::quit_signals::descriptor(); fd >= 0) {
            sources_[0] = g_unix_fd_add(fd, G_IO_IN, &on_ready, &loop);
        } else {
            // A process that runtime_start did not prepare (the backend's own tests): GLib's handlers.
            sources_[0] = g_unix_signal_add(SIGINT, &on_signal, &loop);
            sources_[1] = g_unix_signal_add(SIGTERM, &on_signal, &loop);
        }
    }
    ~QuitWatch() {
        for (const guint source : sources_) {
            if (source != 0) {
                g_source_remove(source);
            }
        }
    }
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

    // Takes a quit signal that came before the loop ran; true if there was one.
    static bool came_early() { return runtime::quit_signals::take(); }

  private:
    static gboolean on_ready(int, GIOCondition, gpointer loop) {
        if (runtime::quit_signals::take()) {
            static_cast<EventLoop*>(loop)->exit(0);
        }
        return G_SOURCE_CONTINUE;
    }
    static gboolean on_signal(gpointer loop) {
        static_cast<EventLoop*>(loop)->exit(0);
        return G_SOURCE_CONTINUE;
    }
    guint sources_[2] = {0, 0};
};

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
    void end_web_processes();
    void release_views();
    static void on_window_destroyed(GtkWidget* widget, gpointer self);

    struct ShownWindow {
        GtkWidget* window;
        WebKitWebView* view; // the window's child: alive until the window is destroyed
    };

    // Read by the handlers of every context and view, so it outlives them all.
    ViewEnvironment environment_;
    // Browser contexts by profile folder ("" for a window that keeps nothing) and proxy.
    std::map<std::string, GObjectPtr<WebKitWebContext>> contexts_;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    std::vector<ShownWindow> windows_;
    int exit_code_ = 0;
    bool running_ = false;
    bool exit_requested_ = false;
};

void GtkEventLoop::on_window_destroyed(GtkWidget* widget, gpointer self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    // The window's view is still alive here (a window destroys its child after this handler): its web
    // process is ended now, through the engine, so that one busy in a page's script does not go on
    // without its view.
    for (const ShownWindow& shown : loop->windows_) {
        if (shown.window == widget) {
            webkit_web_view_terminate_web_process(shown.view);
        }
    }
    std::erase_if(loop->windows_, [widget](const ShownWindow& shown) { return shown.window == widget; });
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
        for (const ShownWindow& existing : windows_) {
            if (*spec.parent == gtk_widget_get_name(existing.window)) {
                parent = GTK_WINDOW(existing.window);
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
    linux_backend::recover_from_crashes(view, spec.label, spec.start_url);
    windows_.push_back(ShownWindow{widget, view});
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
    {
        const QuitWatch quit(*this);
        if (QuitWatch::came_early()) {
            exit(0); // a quit during start-up: no window is made only to be closed again
        } else {
            on_start();
        }
        if (!exit_requested_) {
            running_ = true;
            gtk_main();
            running_ = false;
        }
        end_web_processes();
        release_views();
    }
    // Nothing of the engine outlives the program: its processes end with the views and contexts. The
    // toolkit's loop keeps running meanwhile, for the engine finishes a launch that was under way (and
    // then ends that process) only through it.
    linux_backend::end_child_processes(child_grace, [] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    });
    return exit_code_;
}

void GtkEventLoop::end_web_processes() {
    // The engine's own termination, which also ends a web process that is busy in a page's script and
    // would not see its view close.
    for (const ShownWindow& shown : windows_) {
        webkit_web_view_terminate_web_process(shown.view);
    }
}

void GtkEventLoop::release_views() {
    // The windows, their views, then the contexts (and their data managers), which lets the network
    // process write what the pages stored and end; the loop runs until the toolkit has nothing pending.
    while (!windows_.empty()) {
        GtkWidget* window = windows_.back().window;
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
