#pragma once

#include <filesystem>
#include <string_view>

namespace tressival {

// An owned path with exactly the characters of the text: nothing is resolved, joined or normalised.
inline std::filesystem::path make_path(std::string_view text) {
    return std::filesystem::path(text);
}

} // namespace tressival
