/*
 * Loads a view's start location again after its web process dies, with ReloadPacing deciding
 * whether to reload now, after a wait, or not at all because a reload is already waiting. Each
 * view gets one heap Recovery, tied to its termination handler and deleted by release when that
 * handler goes. A GLib timer may also point at the Recovery, so release removes a waiting timer
 * before deleting it.
 */
#include "shell/linux/view_recovery.hpp"

#include "runtime/standard_error.hpp"
#include "shell/reload_pacing.hpp"

#include <chrono>
#include <utility>

namespace tressival::shell::linux_backend {
namespace {

constexpr auto reload_interval = std::chrono::seconds(5);

// Lives as long as the view's handler: freed when the view goes, with any reload still waiting.
struct Recovery {
    WebKitWebView* view;
    std::string label;
    std::string start_url;
    ReloadPacing pacing{reload_interval};
    // Zero means no timer is waiting; on_reload_due sets it back to zero before reloading, so
    // release never removes a source that has already finished.
    guint waiting_reload = 0;
};

void say(const Recovery& recovery, std::string_view what) {
    std::string line = "truss: the web process of window `";
    line.append(recovery.label);
    line.append("` ");
    line.append(what);
    line.push_back('\n');
    (void)runtime::write_stderr(line); // one write; nowhere else to say it if it fails
}

void reload(Recovery& recovery) {
    // The reload's time is recorded before loading, so that the next crash's pacing is measured
    // from this reload.
    recovery.pacing.reloaded(ReloadPacing::Clock::now());
    webkit_web_view_load_uri(recovery.view, recovery.start_url.c_str());
}

gboolean on_reload_due(gpointer data) {
    auto* recovery = static_cast<Recovery*>(data);
    // G_SOURCE_REMOVE makes the timeout fire once, so its id no longer names a live source.
    recovery->waiting_reload = 0;
    reload(*recovery);
    return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        return; // the shell's own doing, at its end
    }
    auto* recovery = static_cast<Recovery*>(data);
    const std::string cause =
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "was ended for its memory use" : "crashed";
    // No value means a reload is already waiting, zero means reload now, and anything else is how
    // long is still left of the interval.
    const auto wait = recovery->pacing.after_crash(ReloadPacing::Clock::now());
    if (!wait) {
        say(*recovery, cause + " again; its reload is already due");
    } else if (*wait == ReloadPacing::Clock::duration::zero()) {
        say(*recovery, cause + "; reloading its start page");
        reload(*recovery);
    } else {
        // Rounded up, so the reload never comes before the interval is over.
        const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*wait);
        say(*recovery, cause + " again; reloading its start page in " +
                           std::to_string((delay.count() + 999) / 1000) + " s");
        recovery->waiting_reload = g_timeout_add(static_cast<guint>(delay.count()), &on_reload_due, recovery);
    }
}

void release(gpointer data, GClosure*) {
    auto* recovery = static_cast<Recovery*>(data);
    // The timer is removed first, so on_reload_due can never run with a freed Recovery.
    if (recovery->waiting_reload != 0) {
        g_source_remove(recovery->waiting_reload);
    }
    delete recovery;
}

} // namespace

void recover_from_crashes(WebKitWebView* view, std::string label, std::string start_url) {
    auto* recovery = new Recovery{view, std::move(label), std::move(start_url)};
    g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), recovery,
                          &release, GConnectFlags{});
}

} // namespace tressival::shell::linux_backend
