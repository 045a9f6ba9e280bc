/*
 * Resolves and creates the folder for the browser profile. prepare_profile_folder takes a window's
 * data directory as given. Otherwise it asks the shell for the user's local application-data
 * folder and appends the application identifier, once identifier_folder has checked that the
 * identifier is a single plain folder name. Either way the folder then goes through
 * create_directories and an is_directory check, and every failure comes back as a message string.
 */
#include "shell/windows/profile.hpp"

#include "shell/windows/com.hpp"

#include <shlobj.h>
#include <system_error>

namespace tressival::shell::windows_backend {
namespace {

Result<std::filesystem::path, std::string> local_application_data() {
    PWSTR raw = nullptr;
    // The returned string is freed whether or not the call succeeded; CoTaskMemFree ignores null.
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    std::filesystem::path folder = SUCCEEDED(found) && raw != nullptr ? std::filesystem::path(raw) : std::filesystem::path();
    CoTaskMemFree(raw);
    if (FAILED(found) || folder.empty()) {
        return unexpected("cannot find the user's local application-data folder: " + describe_hresult(found));
    }
    return folder;
}

std::string printable(const std::filesystem::path& folder) {
    return narrow(folder.wstring());
}

} // namespace

Result<std::filesystem::path, std::string> identifier_folder(const std::filesystem::path& base,
                                                             std::string_view identifier) {
    // Windows drops a trailing dot or space from folder names, so "app." would land in "app";
    // those names are refused along with empty, "." and "..".
    bool plain = !identifier.empty() && identifier != "." && identifier != ".." && identifier.back() != '.' &&
                 identifier.back() != ' ';
    for (char c : identifier) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and reserved characters are refused, while bytes from 0x80 up pass, so
        // UTF-8 identifiers are allowed.
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            plain = false;
        }
    }
    if (!plain) {
        return unexpected("the application identifier `" + std::string(identifier) + "` cannot name a folder");
    }
    return base / widen(identifier);
}

Result<std::filesystem::path, std::string> prepare_profile_folder(std::string_view identifier,
                                                                  const std::string* data_directory) {
    std::filesystem::path folder;
    if (data_directory != nullptr) {
        folder = std::filesystem::path(widen(*data_directory));
    } else {
        auto base = local_application_data();
        if (!base) {
            return unexpected(std::move(base.error()));
        }
        auto named = identifier_folder(*base, identifier);
        if (!named) {
            return unexpected(std::move(named.error()));
        }
        folder = std::move(*named);
    }
    std::error_code error;
    // An existing folder is no error here; is_directory then confirms the path really is a folder.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return unexpected("cannot prepare the browser profile folder " + printable(folder) + ": " +
                          (error ? error.message() : std::string("it is not a folder")));
    }
    return folder;
}

} // namespace tressival::shell::windows_backend
