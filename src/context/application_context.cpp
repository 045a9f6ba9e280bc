#include "context/application_context.hpp"

#include "context/config/build_settings.hpp"
#include "context/config/compiled_config.hpp"
#include "context/permissions/builtin_manifests.hpp"
#include "context/release_facts.hpp"
#include "runtime/fatal_failure.hpp"

#include <string>
#include <utility>

namespace tressival {

ContextTexts program_context_texts() noexcept {
    return ContextTexts{
        .start_page = build_settings::start_page,
        .application_identifier = build_settings::application_identifier,
        .version = release::version,
        .view_start_scripts = build_settings::view_start_scripts,
    };
}

void build_application_context(const ContextTexts& texts, std::optional<ApplicationContext>& storage,
                               EmbeddedAssetTable table) {
    // The identity's version text lives until the record is written and goes last on every road out,
    // so it is declared before everything else.
    std::string version_text;

    // The configuration: its texts, the main window (the start page parsed here), the sections.
    ApplicationConfig configuration =
        runtime::value_or_fail(build_application_config(texts.start_page, texts.application_identifier));

    // The context's own copy of the table; the one handed in is not used again.
    std::unique_ptr<AssetSource> asset_source = std::make_unique<EmbeddedAssetTable>(table);

    // The identity: a third copy of the product name and a version parsed from a text of its own.
    std::string name(release::product_name);
    version_text = texts.version;
    SemanticVersion version = runtime::value_or_fail(parse_version(version_text));
    PackageIdentity identity = make_package_identity(std::move(name), std::move(version));

    // The command authority over the ten built-in manifests and the program's empty grant set.
    permissions::CommandAuthority command_authority = permissions::new_command_authority(
        permissions::build_builtin_manifests(), permissions::ResolvedGrants{});

    std::optional<std::span<const std::string_view>> view_start_scripts;
    if (!texts.view_start_scripts.empty()) {
        view_start_scripts = texts.view_start_scripts;
    }

    storage.emplace(ApplicationContext{
        .configuration = std::move(configuration),
        .identity = std::move(identity),
        .application_icon = std::nullopt,
        .window_icon = default_window_icon(),
        .command_authority = std::move(command_authority),
        .asset_source = std::move(asset_source),
        .view_start_scripts = view_start_scripts,
    });
}

void build_application_context(std::optional<ApplicationContext>& storage, EmbeddedAssetTable table) {
    build_application_context(program_context_texts(), storage, table);
}

ApplicationContext run_context_builder(EmbeddedAssetTable table) {
    std::optional<ApplicationContext> storage;
    build_application_context(storage, table);
    return std::move(*storage);
}

} // namespace tressival
