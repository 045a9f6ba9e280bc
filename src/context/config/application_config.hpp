#pragma once

#include "context/config/hash_seeds.hpp"
#include "context/config/url.hpp"
#include "context/config/window_definition.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The window shell's configuration schema, as the program compiles it in. Every record is plain data,
// built once and moved by value; members are in the schema's order.
namespace tressival {

// ---- security ----------------------------------------------------------------------------------------

// A content-security policy: one policy text, or each directive's name with its sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Whether the shell leaves its own additions out of the assets' policies: a switch, or the directives
// to leave alone.
using AssetPolicyModification = std::variant<bool, std::vector<std::string>>;

struct AllowDenyScope {
    std::vector<std::filesystem::path> allow;
    std::vector<std::filesystem::path> deny;
};
// A file-system scope: one list of allowed paths, or an allow list and a deny list.
using FileSystemScope = std::variant<std::vector<std::filesystem::path>, AllowDenyScope>;

struct AssetProtocol {
    bool enabled = false;
    FileSystemScope scope;
};

struct BrownfieldPattern {};
struct IsolationPattern {
    std::filesystem::path folder;
};
using Pattern = std::variant<BrownfieldPattern, IsolationPattern>;

// A capability: named by its identifier, or given in full as the schema's JSON.
struct CapabilityReference {
    std::string identifier;
};
struct InlineCapability {
    nlohmann::json definition;
};
using CapabilityEntry = std::variant<CapabilityReference, InlineCapability>;

// Extra headers on every response of the application's own origin, by header name.
struct ResponseHeaders {
    std::map<std::string, std::string> values;
};

struct SecuritySection {
    std::optional<ContentSecurityPolicy> content_security_policy;
    std::optional<ContentSecurityPolicy> development_content_security_policy;
    // Only when this is set does the shell add its script that freezes every page's object prototype.
    bool freeze_prototype = false;
    AssetPolicyModification asset_policy_modification = false;
    AssetProtocol asset_protocol;
    Pattern pattern = BrownfieldPattern{};
    std::vector<CapabilityEntry> capabilities;
    std::optional<ResponseHeaders> headers;
};

// ---- app ---------------------------------------------------------------------------------------------

struct TrayIconSettings {
    std::optional<std::string> id;
    std::filesystem::path icon_path;
    bool icon_as_template = false;
    bool menu_on_left_click = true;
    std::optional<std::string> title;
    std::optional<std::string> tooltip;
};

struct AppSection {
    std::vector<WindowDefinition> windows;
    SecuritySection security;
    std::optional<TrayIconSettings> tray_icon;
    bool macos_private_api = false;
    bool with_global_truss = false;
    bool plugin_state_cleanup = false;
};

// ---- build -------------------------------------------------------------------------------------------

struct RunnerCommand {
    std::string command;
    std::optional<std::filesystem::path> working_folder;
    std::optional<std::vector<std::string>> arguments;
};
// The command that runs the program during development: a command text, or a command with options.
using Runner = std::variant<std::string, RunnerCommand>;

// Where the frontend comes from: a URL, a folder, or a list of files.
using FrontendLocation = std::variant<Url, std::filesystem::path, std::vector<std::filesystem::path>>;

struct ScriptWithOptions {
    std::string script;
    std::optional<std::filesystem::path> working_folder;
    bool wait = false;
};
// A command run before a build step: a script text, or a script with options.
using HookCommand = std::variant<std::string, ScriptWithOptions>;

struct BuildSection {
    std::optional<Runner> runner;
    std::optional<Url> development_url;
    // Relative to the configuration's own folder.
    std::optional<FrontendLocation> frontend_location;
    std::optional<HookCommand> before_development_command;
    std::optional<HookCommand> before_build_command;
    std::optional<HookCommand> before_packaging_command;
    std::optional<std::vector<std::string>> features;
    bool remove_unused_commands = false;
    std::vector<std::filesystem::path> additional_watch_folders;
};

// ---- bundle (read by the packaging step only) --------------------------------------------------------

struct AllPackagingTargets {};
struct SinglePackagingTarget {
    std::string name;
};
using PackagingTargets = std::variant<AllPackagingTargets, SinglePackagingTarget, std::vector<std::string>>;

// Resources to ship: a list of paths, or each source with its target path.
using BundleResources = std::variant<std::vector<std::string>, std::map<std::string, std::string>>;

struct FileAssociation {
    std::vector<std::string> extensions;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> mime_type;
};

enum class WebView2Installer { download_bootstrapper, embed_bootstrapper, offline_installer };
struct WebView2InstallerChoice {
    WebView2Installer installer = WebView2Installer::download_bootstrapper;
    bool silent = true;
};
// A runtime that ships with the program, in a folder relative to the program's own folder; only this
// choice changes anything at start-up.
struct WebView2FixedRuntime {
    std::filesystem::path folder;
};
// How an installer provides the WebView2 runtime.
using WebView2Provisioning = std::variant<WebView2InstallerChoice, WebView2FixedRuntime>;

struct WindowsPackaging {
    std::optional<std::string> certificate_thumbprint;
    std::optional<std::string> digest_algorithm;
    std::optional<std::string> timestamp_url;
    WebView2Provisioning webview2_provisioning;
    std::optional<std::string> sign_command;
};

struct LinuxPackaging {
    std::string release = "1";
    // Target path to source path. The Debian map is the one hash map of these defaults (it takes a seed
    // pair when made); the RPM map is ordered and takes none.
    SeededMap<std::filesystem::path, std::filesystem::path> deb_files;
    std::map<std::filesystem::path, std::filesystem::path> rpm_files;
    std::optional<std::string> desktop_template;
};

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct IconPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
struct DiskImageSettings {
    std::optional<std::filesystem::path> background;
    Size window_size{660, 400};
    IconPosition application_position{180, 170};
    IconPosition applications_folder_position{480, 170};
};

struct MacOsPackaging {
    std::optional<std::vector<std::string>> frameworks;
    SeededMap<std::filesystem::path, std::filesystem::path> files;
    std::optional<std::string> minimum_system_version = "10.13";
    std::optional<std::string> signing_identity;
    std::optional<std::filesystem::path> entitlements;
    DiskImageSettings disk_image;
};

struct IosPackaging {
    std::optional<std::string> development_team;
    std::string minimum_system_version = "14.0";
};

struct AndroidPackaging {
    std::uint32_t minimum_sdk_version = 24;
    std::optional<std::uint32_t> version_code;
    bool auto_increment_version_code = false;
};

enum class UpdaterArtifacts : std::uint8_t { none, v1_compatible, enabled };

struct BundleSection {
    PackagingTargets targets = AllPackagingTargets{};
    std::optional<std::string> publisher;
    std::optional<std::string> home_page;
    std::vector<std::string> icon; // relative to the configuration's own folder
    std::optional<BundleResources> resources;
    std::optional<std::string> copyright;
    std::optional<std::string> licence;
    std::optional<std::filesystem::path> licence_file;
    std::optional<std::string> category;
    std::optional<std::vector<FileAssociation>> file_associations;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::optional<std::vector<std::string>> external_executables;
    WindowsPackaging windows_packaging;
    LinuxPackaging linux_packaging;
    MacOsPackaging macos_packaging;
    IosPackaging ios_packaging;
    AndroidPackaging android_packaging;
    bool active = true;
    UpdaterArtifacts updater_artifacts = UpdaterArtifacts::none;
    bool use_local_tools = false;
};

// ---- plugins -----------------------------------------------------------------------------------------

// Each plugin's settings by the plugin's name.
struct PluginSettings {
    SeededMap<std::string, nlohmann::json> entries;

    // A plugin's settings; JSON null for a plugin that has none.
    nlohmann::json settings_for(const std::string& plugin) const {
        auto found = entries.find(plugin);
        return found == entries.end() ? nlohmann::json() : found->second;
    }
};

// ---- the whole configuration -------------------------------------------------------------------------

struct ApplicationConfig {
    std::optional<std::string> schema;
    std::optional<std::string> product_name;
    std::optional<std::string> main_executable_name;
    std::optional<std::string> version;
    // Names the browser profile folder under the user's local application data.
    std::string identifier;
    AppSection app;
    BuildSection build;
    BundleSection bundle;
    PluginSettings plugins;
};

} // namespace tressival
