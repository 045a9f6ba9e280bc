// The URL parser and the application identifier made from a URL's host: a parsed URL reads the same
// when its own text is parsed again, and its parts say what its text says.
#include "context/config/application_identifier.hpp"
#include "context/config/url.hpp"
#include "support/check.hpp"
#include "support/text_checks.hpp"

#include <string>
#include <vector>

namespace {

// No capital letter outside a percent-escape ("%2F" keeps its capitals).
bool lower_case_outside_escapes(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            i += 2;
        } else if (text[i] >= 'A' && text[i] <= 'Z') {
            return false;
        }
    }
    return true;
}

std::vector<std::string_view> labels_of(std::string_view host) {
    std::vector<std::string_view> labels;
    for (;;) {
        const std::size_t dot = host.find('.');
        labels.push_back(host.substr(0, dot));
        if (dot == std::string_view::npos) {
            return labels;
        }
        host.remove_prefix(dot + 1);
    }
}

void check_identifier(std::string_view host) {
    using namespace tressival;
    // The host's labels last to first, then "tressival" and "win".
    std::string expected;
    const std::vector<std::string_view> labels = labels_of(host);
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        expected.append(*label).push_back('.');
    }
    expected += "tressival.win";
    FUZZ_CHECK(application_identifier_for_host(host) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    const std::string_view input = fuzz::as_text(data, size);
    const auto url = parse_url(input);

    if (!url) {
        const UrlError& error = url.error();
        FUZZ_CHECK(error.input == input);
        FUZZ_CHECK(error.position <= input.size());
        FUZZ_CHECK(fuzz::has_no_control_bytes(error.debug_description()));
        FUZZ_CHECK(!host_of_url(input).has_value());
        check_identifier(input);
        return 0;
    }

    const std::string& text = url->text();
    FUZZ_CHECK(!url->scheme().empty());
    FUZZ_CHECK(text.starts_with(url->scheme() + ":"));
    FUZZ_CHECK(lower_case_outside_escapes(url->scheme()));
    FUZZ_CHECK(lower_case_outside_escapes(url->host()));
    FUZZ_CHECK(text.find(url->host()) != std::string::npos);
    FUZZ_CHECK(text.find(url->path()) != std::string::npos);
    if (url->scheme() == "http" || url->scheme() == "https") {
        FUZZ_CHECK(!url->host().empty());
        FUZZ_CHECK(url->path().starts_with("/"));
    }
    const std::string_view after_scheme = input.substr(input.find(':') + 1);
    if (!after_scheme.starts_with("//")) {
        // Without an authority, removing dot segments keeps a path's leading "/" ("x:/" stays "x:/").
        const std::string_view path_given = after_scheme.substr(0, after_scheme.find_first_of("?#"));
        FUZZ_CHECK(!path_given.starts_with("/") || url->path().starts_with("/"));
    }
    if (!url->host().empty()) {
        // Only an authority ("//" after the scheme) names a host; normalising a path never makes one.
        FUZZ_CHECK(after_scheme.starts_with("//"));
        FUZZ_CHECK(url->path().empty() || url->path().starts_with("/"));
    }

    // Normalising a normalised URL changes nothing.
    const auto again = parse_url(text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *url);

    const std::optional<std::string> host = host_of_url(input);
    FUZZ_CHECK(host.has_value() == !url->host().empty());
    if (host) {
        FUZZ_CHECK(*host == url->host());
        check_identifier(*host);
    }
    return 0;
}
