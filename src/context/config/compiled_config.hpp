#pragma once

#include "context/config/application_config.hpp"
#include "context/config/url.hpp"
#include "context/config/window_definition.hpp"
#include "runtime/result.hpp"

#include <string_view>

namespace tressival {

// The main window: label "main", the start page as its external start location, title "Tressival",
// an inner size of 1180 by 820 logical pixels, and every other setting at the schema's default.
WindowDefinition main_window_definition(Url start_page);

// The compiled-in configuration, from the build settings' start page and application identifier.
// Fails only when the start page does not parse as an absolute URL; the caller treats that as fatal.
Result<ApplicationConfig, UrlError> build_application_config();

// The same from a given start page and identifier, as a build with those settings would make it.
Result<ApplicationConfig, UrlError> build_application_config(std::string_view start_page,
                                                             std::string_view application_identifier);

} // namespace tressival
