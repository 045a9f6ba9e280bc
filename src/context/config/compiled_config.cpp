/*
 * Builds the compiled-in configuration: one main window on the parsed start page, a frontend
 * location, two bundle icons and every other record at its defaults.
 */
#include "context/config/compiled_config.hpp"

#include "context/config/path.hpp"
#include "context/release_facts.hpp"

#include <utility>

namespace tressival {

WindowDefinition main_window_definition(Url start_page) {
    WindowDefinition window;
    window.label = "main";
    window.url = ExternalUrl{std::move(start_page)};
    window.title = std::string(release::product_name);
    window.width = 1180;
    window.height = 820;
    return window;
}

Result<ApplicationConfig, UrlError> build_application_config(std::string_view start_page,
                                                             std::string_view application_identifier) {
    // These copies are made before the start page is parsed, so a parse failure releases them on
    // its return.
    std::string product_name(release::product_name);
    std::string version(release::version);
    std::string identifier(application_identifier);

    auto start_url = parse_url(start_page);
    if (!start_url) {
        // The parse error is passed on unchanged, and no section is built.
        return unexpected(std::move(start_url.error()));
    }
    WindowDefinition main_window = main_window_definition(std::move(*start_url));

    SecuritySection security;
    AppSection app;
    // The configuration holds exactly one window.
    app.windows.reserve(1);
    app.windows.push_back(std::move(main_window));
    app.security = std::move(security);

    BuildSection build;
    build.frontend_location = make_path("../dist");

    // The packaging records' maps take their seeds as they are made: Linux first, then macOS.
    BundleSection bundle;
    bundle.icon.reserve(2);
    bundle.icon.emplace_back("icons/icon.ico");
    bundle.icon.emplace_back("icons/icon.png");

    PluginSettings plugins;

    // Schema and main executable name stay absent; each section is moved in whole.
    ApplicationConfig config{
        .schema = std::nullopt,
        .product_name = std::move(product_name),
        .main_executable_name = std::nullopt,
        .version = std::move(version),
        .identifier = std::move(identifier),
        .app = std::move(app),
        .build = std::move(build),
        .bundle = std::move(bundle),
        .plugins = std::move(plugins),
    };
    return config;
}

} // namespace tressival
