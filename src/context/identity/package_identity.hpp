#pragma once

#include "runtime/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tressival {

// A Semantic Versioning 2.0.0 version. The pre-release and build-metadata parts are kept as the
// dot-separated texts that followed "-" and "+"; both are empty when absent.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build_metadata;

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Why a text is not a semantic version, where in the text the problem starts, and the text itself.
struct VersionError {
    enum class Kind {
        empty,                 // nothing to parse
        unexpected_character,  // a character that no part of a version may hold at that place
        unexpected_end,        // the text stops before the core's three numbers are complete
        leading_zero,          // a numeric part or numeric pre-release identifier starts with 0
        number_too_large,      // a number of the core does not fit in 64 bits
        empty_identifier,      // an empty pre-release or build-metadata identifier
    };

    Kind kind;
    std::size_t position;  // byte offset into `text`
    std::string text;

    std::string debug_description() const;
};

// Parses a whole text as a version: MAJOR.MINOR.PATCH, then optionally "-" and a pre-release,
// then optionally "+" and build metadata. Nothing may precede or follow (no "v", no blanks).
Result<SemanticVersion, VersionError> parse_version(std::string_view text);

// The version's text form; parsing it gives back the same version.
std::string to_string(const SemanticVersion& version);

// The package's lower-case name, "tressival", stored once as a program constant. Defined out of line
// so that every use refers to the same bytes rather than to a per-file copy of a literal.
extern const std::string_view program_package_name;
// The package's authors and description: empty texts (never null), program constants as well.
extern const std::string_view program_authors;
extern const std::string_view program_description;

// Who the application is, as the window shell is told. Owns its name and version; the three
// texts after them refer to program constants.
struct PackageIdentity {
    std::string name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

// The identity of this program for a product name and its parsed version: the constant authors,
// description and package name around them.
PackageIdentity make_package_identity(std::string name, SemanticVersion version);

} // namespace tressival
