#pragma once

#include <string_view>

// The settings fixed when the program is built. Each program build compiles in exactly one definition
// of them (generated from the build's start page), so a test build differs from the shipped program
// in these values alone.
namespace tressival::build_settings {

// The main window's start page, as configured for the build.
extern const std::string_view start_page;

// The start page's host labels in reverse order, then "tressival", then "win", joined by dots.
extern const std::string_view application_identifier;

} // namespace tressival::build_settings
