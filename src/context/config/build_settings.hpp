#pragma once

#include <span>
#include <string_view>

// The settings fixed when the program is built. Each program build compiles in exactly one definition
// of them (generated from the build's start page and page scripts), so a test build differs from the
// shipped program in these values alone.
namespace tressival::build_settings {

// The main window's start page, as configured for the build.
extern const std::string_view start_page;

// The start page's host labels in reverse order, then "tressival", then "win", joined by dots.
extern const std::string_view application_identifier;

// Page scripts that a test build places into every document of every browser view, in this order,
// before the page's own scripts run. Empty for the shipped program.
extern const std::span<const std::string_view> view_start_scripts;

} // namespace tressival::build_settings
