#pragma once

#include "context/assets/asset_source.hpp"
#include "context/assets/embedded_asset_table.hpp"
#include "context/config/application_config.hpp"
#include "context/icon/default_window_icon.hpp"
#include "context/identity/package_identity.hpp"
#include "context/permissions/command_authority.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tressival {

// Everything the window shell is started with: the complete description of the program. Built once
// per run, moved by value, owned by the shell after the hand-over. It owns every text, list, map and
// record in it; it borrows only program constants (the identity's package name and constant texts,
// the window icon's pixels, the asset paths and compressed asset data, the page scripts).
struct ApplicationContext {
    ApplicationConfig configuration;
    PackageIdentity identity;
    std::optional<std::vector<std::uint8_t>> application_icon; // absent in this program
    std::optional<DefaultWindowIcon> window_icon;              // the constant 16 by 16 image
    permissions::CommandAuthority command_authority;
    std::unique_ptr<AssetSource> asset_source; // the context's own copy of the table
    // Constant page scripts that the shell copies into the start-up scripts of every browser view it
    // prepares; absent unless the build compiled some in.
    std::optional<std::span<const std::string_view>> view_start_scripts;
};

// The texts a context is made from. The program passes its compiled-in constants; tests pass others
// to drive the failure roads.
struct ContextTexts {
    std::string_view start_page;
    std::string_view application_identifier;
    std::string_view version; // parsed for the identity, separately from the configuration's copy
    std::span<const std::string_view> view_start_scripts;
};

// The program's own texts: the build settings' start page, identifier and page scripts, and the
// release's version.
ContextTexts program_context_texts() noexcept;

// Builds every piece of the context from `texts` and `table` (moved in, copied into storage of the
// context's own) and only then writes the whole record into `storage`. A start page or version that
// does not parse is a fatal failure at this call: everything built so far is released, newest first
// with the version text last, and `storage` is left as it was.
void build_application_context(const ContextTexts& texts, std::optional<ApplicationContext>& storage,
                               EmbeddedAssetTable table);

// The same from the program's own texts.
void build_application_context(std::optional<ApplicationContext>& storage, EmbeddedAssetTable table);

// What the context-build thread runs: builds the program's context and hands the record back.
ApplicationContext run_context_builder(EmbeddedAssetTable table);

} // namespace tressival
