#pragma once

#include "runtime/result.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tressival::shell::linux_backend {

using Environment = std::function<const char*(const char* name)>;

// The browser profile's folder: the identifier's folder in the user's data folder ($XDG_DATA_HOME when
// it is an absolute path, else ~/.local/share). Fails when neither can be found.
Result<std::filesystem::path, std::string> profile_directory(std::string_view identifier,
                                                             const Environment& env);

// Creates the folder (and missing parents) so that only the user can enter it; an existing folder
// is used as it is.
Result<void, std::string> ensure_private_directory(const std::filesystem::path& folder);

} // namespace tressival::shell::linux_backend
