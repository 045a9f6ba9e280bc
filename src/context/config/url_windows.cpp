// Absolute URLs on Windows, parsed by the system's own URI parser (CreateUri).
//
// The system's parser is lenient where the URI grammar is not, and canonicalises more than the
// normal form this program keeps, so its result is held to the same rules as on other platforms:
//  - the text is first checked against the grammar of RFC 3986: the system accepts a space in a host
//    and stops reading at a zero byte, where the grammar refuses both;
//  - a port is kept as written, even the scheme's default one, which the system drops;
//  - a scheme of no special meaning keeps an empty path, where the system writes "/";
//  - percent-escapes are left in the normal form (unreserved characters decoded, the rest in upper
//    case), which the system does only in part;
//  - an IPv6 host is written out in full.
#include "context/config/url.hpp"
#include "runtime/hex_digit.hpp"
#include "runtime/windows/unicode.hpp"

// <windows.h> comes first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <urlmon.h>
#include <ws2tcpip.h>
// clang-format on

#include <charconv>
#include <new>
#include <optional>

namespace tressival {
namespace {

// ---- The grammar of RFC 3986, enough to find where a text stops being a URI and where its parts are.

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return runtime::hex_digit(c) >= 0;
}
bool is_unreserved(char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool is_sub_delim(char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// Where the parts of a URI lie in its text.
struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return begin == end; }
};

struct Layout {
    bool has_scheme = false;
    bool has_authority = false;
    Range host;
    bool ip_literal = false;   // the host is in brackets
    std::optional<Range> port; // the digits after the host's colon, when there is a colon
    Range path;
};

class GrammarCheck {
  public:
    explicit GrammarCheck(std::string_view text) : text_(text) {}

    // The layout of the text, or the offset of the first character where it stops being a URI reference.
    Result<Layout, std::size_t> run() {
        Layout layout;
        std::size_t at = 0;
        if (!text_.empty() && is_alpha(text_[0])) {
            std::size_t end = 1;
            while (end < text_.size() && (is_alpha(text_[end]) || is_digit(text_[end]) || text_[end] == '+' ||
                                          text_[end] == '-' || text_[end] == '.')) {
                ++end;
            }
            if (end < text_.size() && text_[end] == ':') {
                layout.has_scheme = true;
                at = end + 1;
            }
        }
        if (text_.compare(at, 2, "//") == 0) {
            layout.has_authority = true;
            std::size_t end = text_.find_first_of("/?#", at + 2);
            end = end == std::string_view::npos ? text_.size() : end;
            if (auto checked = authority(at + 2, end, layout); !checked) {
                return unexpected(checked.error());
            }
            at = end;
        }
        layout.path.begin = at;
        if (auto checked = characters(at, "/:@", "?#"); !checked) {
            return unexpected(checked.error());
        } else {
            at = *checked;
        }
        layout.path.end = at;
        if (!layout.has_scheme) {
            // A relative reference's first segment must not read as a scheme.
            const std::string_view first = text_.substr(0, text_.find_first_of("/?#"));
            if (const std::size_t colon = first.find(':'); colon != std::string_view::npos) {
                return unexpected(colon);
            }
        }
        if (at < text_.size() && text_[at] == '?') {
            if (auto checked = characters(at + 1, "/:@?", "#"); !checked) {
                return unexpected(checked.error());
            } else {
                at = *checked;
            }
        }
        if (at < text_.size() && text_[at] == '#') {
            if (auto checked = characters(at + 1, "/:@?", ""); !checked) {
                return unexpected(checked.error());
            } else {
                at = *checked;
            }
        }
        if (at != text_.size()) {
            return unexpected(at);
        }
        return layout;
    }

  private:
    // Unreserved characters, escapes, sub-delimiters and `extra` from `at` up to one of `stops` or the
    // end. Gives where it stopped.
    Result<std::size_t, std::size_t> characters(std::size_t at, std::string_view extra,
                                                std::string_view stops,
                                                std::size_t end = std::string_view::npos) const {
        end = end == std::string_view::npos ? text_.size() : end;
        while (at < end) {
            const char c = text_[at];
            if (stops.find(c) != std::string_view::npos) {
                return at;
            }
            if (c == '%') {
                if (at + 1 >= end || !is_hex(text_[at + 1])) {
                    return unexpected(at + 1);
                }
                if (at + 2 >= end || !is_hex(text_[at + 2])) {
                    return unexpected(at + 2);
                }
                at += 3;
                continue;
            }
            if (!is_unreserved(c) && !is_sub_delim(c) && extra.find(c) == std::string_view::npos) {
                return unexpected(at);
            }
            ++at;
        }
        return at;
    }

    Result<void, std::size_t> authority(std::size_t begin, std::size_t end, Layout& layout) const {
        const std::string_view part = text_.substr(begin, end - begin);
        std::size_t host = begin;
        if (const std::size_t at_sign = part.rfind('@'); at_sign != std::string_view::npos) {
            if (auto checked = characters(begin, ":", "", begin + at_sign); !checked) {
                return unexpected(checked.error());
            }
            host = begin + at_sign + 1;
        }
        std::size_t after_host = host;
        if (host < end && text_[host] == '[') {
            const std::size_t close = text_.find(']', host);
            if (close == std::string_view::npos || close >= end) {
                return unexpected(end);
            }
            for (std::size_t i = host + 1; i < close; ++i) {
                const char c = text_[i];
                if (!is_hex(c) && c != ':' && c != '.' && !(c == 'v' || c == 'V') && !is_unreserved(c) &&
                    !is_sub_delim(c)) {
                    return unexpected(i);
                }
            }
            after_host = close + 1;
            layout.ip_literal = true;
        } else if (auto checked = characters(host, "", ":", end); !checked) {
            return unexpected(checked.error());
        } else {
            after_host = *checked;
        }
        layout.host = Range{host, after_host};
        if (after_host < end) {
            if (text_[after_host] != ':') {
                return unexpected(after_host);
            }
            for (std::size_t i = after_host + 1; i < end; ++i) {
                if (!is_digit(text_[i])) {
                    return unexpected(i);
                }
            }
            layout.port = Range{after_host + 1, end};
        }
        return {};
    }

    std::string_view text_;
};

// ---- The normal form of escapes: an escaped unreserved character is the character itself, every
// other escape has upper-case digits.

std::string normal_escapes(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            const char decoded =
                static_cast<char>(runtime::hex_digit(text[i + 1]) * 16 + runtime::hex_digit(text[i + 2]));
            if (is_unreserved(decoded)) {
                out.push_back(decoded);
            } else {
                out.push_back('%');
                out.push_back(digits[runtime::hex_digit(text[i + 1])]);
                out.push_back(digits[runtime::hex_digit(text[i + 2])]);
            }
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// An IPv6 address written out in full: eight groups of four hexadecimal digits.
std::optional<std::string> full_ipv6(const std::string& address) {
    const std::wstring wide = runtime::windows::widen(address);
    IN6_ADDR binary{};
    if (::InetPtonW(AF_INET6, wide.c_str(), &binary) != 1) {
        return std::nullopt;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (int group = 0; group < 8; ++group) {
        if (group != 0) {
            out.push_back(':');
        }
        for (int byte = 0; byte < 2; ++byte) {
            const unsigned char value = binary.u.Byte[group * 2 + byte];
            out.push_back(digits[value >> 4]);
            out.push_back(digits[value & 15]);
        }
    }
    return out;
}

// Owns one COM reference for the length of a call.
template <class T> class ComReference {
  public:
    ComReference() = default;
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;
    ~ComReference() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    T** out() { return &pointer_; }
    T* operator->() const { return pointer_; }

  private:
    T* pointer_ = nullptr;
};

// A text property of the parsed URI, as UTF-8; empty when the URI has none.
std::string property(IUri* uri, HRESULT (STDMETHODCALLTYPE IUri::*get)(BSTR*)) {
    BSTR value = nullptr;
    const HRESULT result = (uri->*get)(&value);
    if (result == E_OUTOFMEMORY) {
        throw std::bad_alloc();
    }
    std::string text;
    if (SUCCEEDED(result) && value != nullptr) {
        text = runtime::windows::narrow(std::wstring_view(value, ::SysStringLen(value)));
    }
    ::SysFreeString(value);
    return text;
}

// RFC 3986, section 5.2.4: the system's parser removes dot segments only from the paths of the schemes
// it knows, so they are removed here for every path (a path without any is left as it is).
void pop_last_segment(std::string& output) {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
}

std::string remove_dot_segments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            pop_last_segment(output);
        } else if (input == "/..") {
            input = "/";
            pop_last_segment(output);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t end = input.find('/', input.front() == '/' ? 1 : 0);
            const std::size_t length = end == std::string_view::npos ? input.size() : end;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

} // namespace

Result<Url, UrlError> parse_url(std::string_view input) {
    auto fail = [&](UrlError::Kind kind, std::size_t position = 0) {
        return unexpected(UrlError{kind, std::string(input), position});
    };

    if (input.empty()) {
        return fail(UrlError::Kind::relative_without_base);
    }
    const auto layout = GrammarCheck(input).run();
    if (!layout) {
        return fail(UrlError::Kind::invalid_syntax, layout.error());
    }
    if (!layout->has_scheme) {
        return fail(UrlError::Kind::relative_without_base);
    }
    std::optional<std::uint16_t> port;
    if (layout->port && !layout->port->empty()) {
        const std::string_view digits =
            input.substr(layout->port->begin, layout->port->end - layout->port->begin);
        std::uint16_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return fail(UrlError::Kind::invalid_port);
        }
        port = number;
    }

    // An address in brackets is written out in full (the system's parser shortens it); a future form
    // ("v1.x") is kept as it is.
    std::optional<std::string> ip_literal;
    if (layout->ip_literal) {
        std::string address = lower(
            std::string(input.substr(layout->host.begin + 1, layout->host.end - layout->host.begin - 2)));
        if (address.empty() || address.front() != 'v') {
            std::optional<std::string> full = full_ipv6(address);
            if (!full) {
                return fail(UrlError::Kind::invalid_syntax, layout->host.begin + 1);
            }
            address = std::move(*full);
        }
        ip_literal = "[" + address + "]";
    }

    // Only the grammar's characters are left, so the system reads the same text.
    const std::wstring wide = runtime::windows::widen(input);
    ComReference<IUri> uri;
    const HRESULT created = ::CreateUri(
        wide.c_str(), Uri_CREATE_CANONICALIZE | Uri_CREATE_NO_DECODE_EXTRA_INFO | Uri_CREATE_NO_IE_SETTINGS,
        0, uri.out());
    if (created == E_OUTOFMEMORY) {
        throw std::bad_alloc();
    }
    if (FAILED(created)) {
        return fail(UrlError::Kind::invalid_syntax);
    }

    Url url;
    url.scheme_ = lower(property(uri.operator->(), &IUri::GetSchemeName));
    const bool special = url.scheme_ == "http" || url.scheme_ == "https";
    std::string user_info;
    if (layout->has_authority) {
        user_info = normal_escapes(property(uri.operator->(), &IUri::GetUserInfo));
        std::string host;
        if (layout->ip_literal) {
            host = *ip_literal;
        } else {
            host = lower(normal_escapes(property(uri.operator->(), &IUri::GetHost)));
        }
        url.host_ = std::move(host);
    }
    if (special && url.host_.empty()) {
        return fail(UrlError::Kind::empty_host);
    }
    url.port_ = port;

    std::string path = remove_dot_segments(normal_escapes(property(uri.operator->(), &IUri::GetPath)));
    if (layout->path.empty() && !special) {
        path.clear(); // the system gives every hierarchical URI a "/"
    } else if (path.empty() && special) {
        path = "/";
    }
    const std::string query = normal_escapes(property(uri.operator->(), &IUri::GetQuery));
    const std::string fragment = normal_escapes(property(uri.operator->(), &IUri::GetFragment));

    std::string text = url.scheme_ + ":";
    if (layout->has_authority) {
        text += "//";
        if (!user_info.empty()) {
            text += user_info + "@";
        }
        text += url.host_;
        if (layout->port) {
            text +=
                ":" + std::string(input.substr(layout->port->begin, layout->port->end - layout->port->begin));
        }
    } else if (path.starts_with("//")) {
        // Without an authority a path may not begin with "//", or the text would read as one with the
        // path's first segment for its host. The "/." in front keeps it a path.
        text += "/.";
    }
    text += path;
    // An empty query or fragment ("https://a.com/?") is kept, as the text wrote it.
    const bool empty_query = query.empty() && input.find('?', layout->path.end) == layout->path.end;
    text += empty_query ? "?" : query;
    const std::size_t hash = input.find('#');
    text += (fragment.empty() && hash != std::string_view::npos) ? "#" : fragment;
    url.text_ = std::move(text);
    url.path_ = std::move(path);
    return url;
}

} // namespace tressival
