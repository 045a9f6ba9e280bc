/*
 * Turns an application context into the shell's settings. settings_from_context moves the context
 * into one shared OwnedContext, which settings.owner keeps alive. Each callback it installs
 * (plugin settings, access decisions, own-origin answers, asset set-up) reaches the context
 * through a raw pointer to that object, so the callbacks must not outlive the settings' owner.
 * Window definitions are copied field by field into window specs, and each location is turned into
 * a start URL. build_app makes this conversion and passes the result to build_app_with.
 */
#include "shell/context_settings.hpp"

#include "shell/app_internal.hpp"
#include "shell/own_origin/own_origin.hpp"
#include "shell/transport.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace tressival::shell {
namespace {

// Replaces the page's object prototype with a frozen one when the configuration asks for it.
constexpr std::string_view freeze_prototype_script = "Object.freeze(Object.prototype);";

struct Visit {
    std::string operator()(const ExternalUrl& location) const { return location.url.text(); }
    std::string operator()(const CustomSchemeUrl& location) const { return location.url.text(); }
    std::string operator()(const ApplicationPath& location) const {
        // generic_string gives forward slashes on every platform, so a Windows path joins the URL
        // correctly.
        std::string path = location.path.generic_string();
        // Leading slashes are stripped so the join has exactly one: "/index.html" and
        // "//index.html" both become own_origin + "/index.html".
        while (path.starts_with('/')) {
            path.erase(0, 1);
        }
        return std::string(transport::own_origin) + "/" + path;
    }
};

// The context, with the lock the shell holds around each access decision.
struct OwnedContext {
    explicit OwnedContext(ApplicationContext c) : context(std::move(c)) {}
    ApplicationContext context;
    // Only the decide callback takes this lock; the other callbacks read the context without it.
    std::mutex authority_lock;
};

} // namespace

WindowSpec window_spec(const WindowDefinition& d) {
    WindowSpec spec;
    spec.label = d.label;
    spec.create = d.create;
    spec.start_url = std::visit(Visit{}, d.url);
    spec.title = d.title;
    spec.width = d.width;
    spec.height = d.height;
    spec.x = d.x;
    spec.y = d.y;
    spec.center = d.center;
    spec.min_width = d.min_width;
    spec.min_height = d.min_height;
    spec.max_width = d.max_width;
    spec.max_height = d.max_height;
    spec.resizable = d.resizable;
    spec.maximizable = d.maximizable;
    spec.minimizable = d.minimizable;
    spec.closable = d.closable;
    spec.fullscreen = d.fullscreen;
    spec.focus = d.focus;
    spec.focusable = d.focusable;
    spec.transparent = d.transparent;
    spec.maximized = d.maximized;
    spec.visible = d.visible;
    spec.decorations = d.decorations;
    spec.always_on_bottom = d.always_on_bottom;
    spec.always_on_top = d.always_on_top;
    spec.visible_on_all_workspaces = d.visible_on_all_workspaces;
    spec.skip_taskbar = d.skip_taskbar;
    // An unset theme follows the system; a set theme other than dark maps to light.
    spec.theme = !d.theme ? WindowSpec::Theme::system
                          : (*d.theme == Theme::dark ? WindowSpec::Theme::dark : WindowSpec::Theme::light);
    spec.parent = d.parent;
    spec.user_agent = d.user_agent;
    spec.drag_drop_enabled = d.drag_drop_enabled;
    spec.incognito = d.incognito;
    if (d.proxy_url) {
        spec.proxy_url = d.proxy_url->text();
    }
    spec.devtools = d.devtools;
    if (d.background_color) {
        spec.background_color = WindowSpec::Colour{d.background_color->red, d.background_color->green,
                                                   d.background_color->blue, d.background_color->alpha};
    }
    spec.javascript_disabled = d.javascript_disabled;
    spec.zoom_hotkeys_enabled = d.zoom_hotkeys_enabled;
    if (d.data_directory) {
        spec.data_directory = d.data_directory->string();
    }
    return spec;
}

ShellSettings settings_from_context(ApplicationContext context) {
    auto owned = std::make_shared<OwnedContext>(std::move(context));
    const ApplicationContext& c = owned->context;
    // The callbacks capture this raw pointer rather than the shared_ptr, so none of them owns the
    // context; settings.owner does.
    OwnedContext* shared = owned.get();

    ShellSettings settings;
    settings.application_identifier = c.configuration.identifier;
    for (const WindowDefinition& definition : c.configuration.app.windows) {
        settings.windows.push_back(window_spec(definition));
    }
    if (c.window_icon) {
        settings.window_icon =
            WindowIcon{c.window_icon->pixel_data, c.window_icon->pixel_width, c.window_icon->pixel_height};
    }
    settings.plugin_settings = [shared](std::string_view name) {
        // settings_for takes a std::string, so the name is copied for each lookup.
        return shared->context.configuration.plugins.settings_for(std::string(name));
    };
    settings.decide = [shared](std::string_view name, const permissions::CommandRequest& request) {
        // The lock is held for one decision and released when the lambda returns.
        std::lock_guard lock(shared->authority_lock);
        return permissions::decide_command_access(shared->context.command_authority, name, request);
    };
    settings.own_origin = [shared](std::string_view path) -> Result<OwnOriginAnswer, std::string> {
        if (!shared->context.asset_source) {
            // Without an asset source, every own-origin request fails with this text.
            return unexpected(std::string("the application has no assets"));
        }
        auto answer = resolve_own_origin_request(*shared->context.asset_source, path);
        if (!answer) {
            return unexpected(answer.error().debug_description());
        }
        // The body bytes are copied into a std::string for the answer.
        return OwnOriginAnswer{std::move(answer->content_type),
                               std::string(answer->body.begin(), answer->body.end())};
    };
    settings.setup_assets = [shared] {
        if (shared->context.asset_source) {
            shared->context.asset_source->setup_assets();
        }
    };
    // The freeze script comes before the context's own scripts; in each view, both follow the page
    // script.
    if (c.configuration.app.security.freeze_prototype) {
        settings.view_start_scripts.emplace_back(freeze_prototype_script);
    }
    if (c.view_start_scripts) {
        for (std::string_view script : *c.view_start_scripts) {
            settings.view_start_scripts.emplace_back(script);
        }
    }
    // Only fixed-runtime provisioning sets a folder; any other kind leaves it unset.
    if (const auto* fixed =
            std::get_if<WebView2FixedRuntime>(&c.configuration.bundle.windows_packaging.webview2_provisioning)) {
        settings.fixed_runtime_folder = fixed->folder;
    }
    // Moved in last, after every callback has taken the pointer; moving the shared_ptr leaves the
    // context where it is.
    settings.owner = std::move(owned);
    return settings;
}

Result<App, ShellError> build_app(AppBuilder builder, ApplicationContext context) {
    return build_app_with(std::move(builder), settings_from_context(std::move(context)));
}

} // namespace tressival::shell
