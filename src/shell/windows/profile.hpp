#pragma once

#include "runtime/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tressival::shell::windows_backend {

// The browser profile's folder: `data_directory` where the window names one, else the identifier's
// folder in the user's local application-data folder. Created when missing; an existing folder is
// used as it is.
Result<std::filesystem::path, std::string> prepare_profile_folder(std::string_view identifier,
                                                                  const std::string* data_directory);

// The identifier's folder under `base`; fails for an identifier that is not one plain folder name.
Result<std::filesystem::path, std::string> identifier_folder(const std::filesystem::path& base,
                                                             std::string_view identifier);

} // namespace tressival::shell::windows_backend
