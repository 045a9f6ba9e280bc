/*
 * Parses semantic version text, describes parse failures, formats versions back to text and
 * assembles the program's package identity. parse_version runs a fresh VersionParser over the
 * text. The parser moves one position from left to right through the three core numbers, an
 * optional pre-release after "-" and optional build metadata after "+", and then demands the end.
 * Helper steps return false after storing the first fault in error_, and parse moves that stored
 * fault into the failed result; faults that parse finds itself are returned directly through fail.
 */
#include "context/identity/package_identity.hpp"

#include "context/release_facts.hpp"

#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace tressival {

const std::string_view program_package_name = release::package_name;
const std::string_view program_authors = "";
const std::string_view program_description = "";

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_character(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Reads one version text from left to right; the first fault ends the parse.
class VersionParser {
public:
    explicit VersionParser(std::string_view text) : text_(text) {}

    // Example: "1.2.3-rc.1+b5" gives 1, 2 and 3, pre-release "rc.1" and build metadata "b5"; an
    // empty text fails as empty at byte 0.
    Result<SemanticVersion, VersionError> parse() {
        if (text_.empty()) {
            return fail(VersionError::Kind::empty);
        }
        SemanticVersion version;
        // The chain stops at the first false step, and every false step has gone through record,
        // so error_ is always set when it is dereferenced here.
        if (!number(version.major) || !dot() || !number(version.minor) || !dot() || !number(version.patch)) {
            return unexpected(std::move(*error_));
        }
        if (accept('-') && !identifiers(version.pre_release, /*numeric_without_leading_zero=*/true)) {
            return unexpected(std::move(*error_));
        }
        if (accept('+') && !identifiers(version.build_metadata, /*numeric_without_leading_zero=*/false)) {
            return unexpected(std::move(*error_));
        }
        // Anything left over is unexpected: "1.2.3x" fails at byte 5, and the second "+" in
        // "1.2.3+a+b" fails at byte 7.
        if (!at_end()) {
            return fail(VersionError::Kind::unexpected_character);
        }
        return version;
    }

private:
    bool at_end() const { return pos_ == text_.size(); }

    bool accept(char c) {
        if (!at_end() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    unexpected<VersionError> fail(VersionError::Kind kind) {
        return unexpected(VersionError{kind, pos_, std::string(text_)});
    }

    bool record(VersionError::Kind kind, std::size_t position) {
        error_ = VersionError{kind, position, std::string(text_)};
        return false;
    }

    // Where a core part must continue: the end of the text is reported as such.
    bool expected_here() {
        // For "1.2" the missing dot is at the end, giving unexpected_end at byte 3; for "1.2x" it
        // is unexpected_character at byte 3.
        return record(at_end() ? VersionError::Kind::unexpected_end : VersionError::Kind::unexpected_character,
                      pos_);
    }

    bool dot() { return accept('.') || expected_here(); }

    // One number of the core: "0", or digits that do not start with 0, within 64 bits.
    bool number(std::uint64_t& out) {
        const std::size_t start = pos_;
        if (at_end() || !is_digit(text_[pos_])) {
            return expected_here();
        }
        std::uint64_t value = 0;
        while (!at_end() && is_digit(text_[pos_])) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            // value * 10 + digit fits exactly when value is at most (max - digit) / 10. So
            // 1844674407370955161 followed by 5 reaches the maximum, followed by 6 fails, and the
            // fault points at the number's first digit.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                return record(VersionError::Kind::number_too_large, start);
            }
            value = value * 10 + digit;
            ++pos_;
        }
        // This is checked after the whole run, so an overflowing number reports number_too_large
        // rather than a leading zero. "0" passes and "01" fails at its 0; text_[start] is a digit
        // because the first check made sure one was consumed.
        if (text_[start] == '0' && pos_ - start > 1) {
            return record(VersionError::Kind::leading_zero, start);
        }
        out = value;
        return true;
    }

    // Dot-separated, non-empty identifiers of [0-9A-Za-z-], up to a "+" or the end. In a pre-release a
    // purely numeric identifier may not start with 0; build metadata allows it.
    bool identifiers(std::string& out, bool numeric_without_leading_zero) {
        const std::size_t start = pos_;
        while (true) {
            const std::size_t identifier_start = pos_;
            bool all_digits = true;
            while (!at_end() && is_identifier_character(text_[pos_])) {
                all_digits = all_digits && is_digit(text_[pos_]);
                ++pos_;
            }
            const std::size_t length = pos_ - identifier_start;
            if (length == 0) {
                // An empty identifier before ".", "+" or the end is empty_identifier: "1.2.3-a..b"
                // and "1.2.3-a." both fail at byte 8. Any other byte, such as a space, is
                // unexpected_character.
                if (!at_end() && text_[pos_] != '.' && text_[pos_] != '+') {
                    return record(VersionError::Kind::unexpected_character, pos_);
                }
                return record(VersionError::Kind::empty_identifier, pos_);
            }
            // So "1.2.3-01" fails at byte 6, while "1.2.3+01" and "1.2.3-0a" pass.
            if (numeric_without_leading_zero && all_digits && length > 1 && text_[identifier_start] == '0') {
                return record(VersionError::Kind::leading_zero, identifier_start);
            }
            if (!accept('.')) {
                break;
            }
        }
        // Whatever follows is the caller's to judge: "+" after a pre-release, otherwise the end.
        out.assign(text_.substr(start, pos_ - start));
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::optional<VersionError> error_;
};

const char* describe(VersionError::Kind kind) {
    switch (kind) {
    case VersionError::Kind::empty:
        return "the text is empty";
    case VersionError::Kind::unexpected_character:
        return "unexpected character";
    case VersionError::Kind::unexpected_end:
        return "the text ends before major.minor.patch is complete";
    case VersionError::Kind::leading_zero:
        return "a number starts with a leading zero";
    case VersionError::Kind::number_too_large:
        return "a number does not fit in 64 bits";
    case VersionError::Kind::empty_identifier:
        return "empty identifier";
    }
    return "unknown fault";
}

// The text as it can safely appear in one line of a report: bytes outside printable ASCII are escaped.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        // Control bytes, DEL, bytes above 0x7f, the quote and the backslash become \xHH, so a tab
        // becomes \x09. The eight-byte buffer holds the five bytes this needs, terminator
        // included.
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

} // namespace

// For "1.2" this reads: invalid semantic version "1.2": the text ends before major.minor.patch is
// complete at byte 3. An empty text has no position worth naming.
std::string VersionError::debug_description() const {
    std::string out = "invalid semantic version " + quoted(text) + ": " + describe(kind);
    if (kind != Kind::empty) {
        out += " at byte " + std::to_string(position);
    }
    return out;
}

Result<SemanticVersion, VersionError> parse_version(std::string_view text) { return VersionParser(text).parse(); }

std::string to_string(const SemanticVersion& version) {
    std::string out =
        std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    // A part is written with its marker only when it is non-empty, matching the parser, which
    // never accepts a marker followed by nothing.
    if (!version.pre_release.empty()) {
        out += "-" + version.pre_release;
    }
    if (!version.build_metadata.empty()) {
        out += "+" + version.build_metadata;
    }
    return out;
}

PackageIdentity make_package_identity(std::string name, SemanticVersion version) {
    return PackageIdentity{std::move(name), std::move(version), program_authors, program_description,
                           program_package_name};
}

} // namespace tressival
