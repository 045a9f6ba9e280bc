// The semantic-version parser, against the grammar of Semantic Versioning 2.0.0 written as the regular
// expression that its text suggests, and through its own text form.
#include "context/identity/package_identity.hpp"
#include "support/check.hpp"
#include "support/text_checks.hpp"
#include "support/utf8_oracle.hpp"

#include <regex>
#include <string>

namespace {

const std::regex& semver_grammar() {
    static const std::regex grammar(
        R"(^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*))"
        R"((?:-((?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
        R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)");
    return grammar;
}

// A decimal number without leading zeros that fits in 64 bits.
bool fits_u64(const std::string& digits) {
    static const std::string max = "18446744073709551615";
    return digits.size() < max.size() || (digits.size() == max.size() && digits <= max);
}

// The grammar's matcher recurses per character; longer inputs are judged by the round trip alone.
constexpr std::size_t grammar_input_limit = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    const std::string_view input = fuzz::as_text(data, size);
    const auto parsed = parse_version(input);

    if (size <= grammar_input_limit) {
        const std::string text(input);
        std::smatch parts;
        const bool grammatical = std::regex_match(text, parts, semver_grammar()) && fits_u64(parts[1]) &&
                                 fits_u64(parts[2]) && fits_u64(parts[3]);
        FUZZ_CHECK(parsed.has_value() == grammatical);
        if (parsed) {
            FUZZ_CHECK(parsed->pre_release == parts[4].str());
            FUZZ_CHECK(parsed->build_metadata == parts[5].str());
        }
    }

    if (parsed) {
        // A version has one text form, and the accepted text is already it.
        const std::string text = to_string(*parsed);
        FUZZ_CHECK(text == input);
        const auto again = parse_version(text);
        FUZZ_CHECK(again.has_value() && *again == *parsed);
        return 0;
    }

    const VersionError& error = parsed.error();
    FUZZ_CHECK(error.text == input);
    FUZZ_CHECK(error.position <= input.size());
    FUZZ_CHECK((error.kind == VersionError::Kind::empty) == input.empty());
    const std::string description = error.debug_description();
    FUZZ_CHECK(fuzz::has_no_control_bytes(description));
    FUZZ_CHECK(!fuzz::is_utf8(input) || fuzz::is_utf8(description));
    return 0;
}
