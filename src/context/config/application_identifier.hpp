#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tressival {

// The application identifier for a host: its dot-separated labels in reverse order, then "tressival",
// then "win", all joined by dots ("orlimo.com" gives "com.orlimo.tressival.win").
std::string application_identifier_for_host(std::string_view host);

// The host of an absolute URL as the program parses it (in lower case), or nothing when the text is no
// absolute URL or names no host.
std::optional<std::string> host_of_url(std::string_view url);

} // namespace tressival
