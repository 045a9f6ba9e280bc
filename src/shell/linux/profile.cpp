#include "shell/linux/profile.hpp"

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tressival::shell::linux_backend {
namespace {

const char* home_folder(const Environment& env) {
    const char* home = env("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : nullptr;
}

} // namespace

Result<std::filesystem::path, std::string> profile_directory(std::string_view identifier,
                                                             const Environment& env) {
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
        return unexpected("the application identifier `" + std::string(identifier) +
                          "` cannot name a folder");
    }
    std::filesystem::path base;
    if (const char* data_home = env("XDG_DATA_HOME"); data_home != nullptr && data_home[0] == '/') {
        base = data_home;
    } else if (const char* home = home_folder(env)) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return unexpected(std::string(
            "cannot find the user's data folder: neither XDG_DATA_HOME nor a home folder is set"));
    }
    return base / std::string(identifier);
}

Result<void, std::string> ensure_private_directory(const std::filesystem::path& folder) {
    // Every folder made here, the missing parents included, is for the user alone, as the base
    // directory rules ask of a data folder that does not exist yet; existing ones stay as they are.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat found {};
        if (::lstat(at.c_str(), &found) == 0) {
            break;
        }
        missing.push_back(at);
        if (at == at.parent_path()) {
            break;
        }
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        // Another start may make the same folder at the same moment; that is no error.
        if (::mkdir(at->c_str(), 0700) != 0 && errno != EEXIST) {
            return unexpected("cannot create " + at->string() + ": " + std::strerror(errno));
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return unexpected(folder.string() + " is not a folder");
    }
    return {};
}

} // namespace tressival::shell::linux_backend
