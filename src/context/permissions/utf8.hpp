#pragma once

#include <string>
#include <string_view>

namespace tressival::permissions {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes with U+FFFD in place of every byte that starts no well-formed sequence; well-formed text
// comes back unchanged.
std::string with_replacement_characters(std::string_view bytes);

} // namespace tressival::permissions
