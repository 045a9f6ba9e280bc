#pragma once

#include <filesystem>
#include <string_view>

namespace tressival {

// An owned path with exactly the characters of the text, which is UTF-8: nothing is resolved, joined
// or normalised. (A path made from a plain string would read it in the system's ANSI code page on
// Windows.)
inline std::filesystem::path make_path(std::string_view text) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

} // namespace tressival
