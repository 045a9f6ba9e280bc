/*
 * Turns a host into a reverse-label application identifier and pulls the host out of a URL through
 * the program's URL parser.
 */
#include "context/config/application_identifier.hpp"

#include "context/config/url.hpp"

#include <vector>

namespace tressival {

std::string application_identifier_for_host(std::string_view host) {
    std::vector<std::string_view> labels;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = host.find('.', start);
        // Every dot ends a label, so empty labels are kept: "a..b" gives "b..a.tressival.win" and
        // an empty host gives ".tressival.win".
        labels.push_back(
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    std::string identifier;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        identifier.append(*it);
        identifier.push_back('.');
    }
    identifier.append("tressival.win");
    return identifier;
}

std::optional<std::string> host_of_url(std::string_view url) {
    auto parsed = parse_url(url);
    // A URL that parses but has an empty host also gives nothing.
    if (!parsed || parsed->host().empty()) {
        return std::nullopt;
    }
    return parsed->host();
}

} // namespace tressival
