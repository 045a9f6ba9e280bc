// The UTF-8 check and repair that keep refusal texts valid, against the byte ranges of the UTF-8 RFC.
#include "context/permissions/utf8.hpp"
#include "support/check.hpp"
#include "support/utf8_oracle.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    const std::string_view input = fuzz::as_text(data, size);

    const bool valid = permissions::is_valid_utf8(input);
    FUZZ_CHECK(valid == fuzz::is_utf8(input));

    const std::string text = permissions::with_replacement_characters(input);
    FUZZ_CHECK(permissions::is_valid_utf8(text));
    FUZZ_CHECK(text == fuzz::with_replacements(input));
    FUZZ_CHECK(!valid || text == input);
    return 0;
}
