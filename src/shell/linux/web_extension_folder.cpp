/*
 * Decides, once per process, whether the extension folder beside the executable may be given to
 * the engine. find_trusted_folder resolves the executable through /proc/self/exe, derives the
 * folder with folder_beside and runs check_extension_folder. Any failure writes one line to
 * standard error and gives no value. The check opens the folder without following links and judges
 * the opened descriptor. It then lists the entries through a duplicate descriptor, refusing links,
 * entries owned by anyone else, entries writable by group or others, and a missing or non-regular
 * module.
 */
#include "shell/linux/web_extension_folder.hpp"

#include "runtime/standard_error.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tressival::shell::linux_backend {
namespace {

// Closes the descriptor on every return path of check_extension_folder.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A name or path for a log line: printable ASCII only, so a crafted folder name cannot add lines.
std::string printable(std::string_view text) {
    std::string out;
    // Capped at 400 characters, and each byte outside 0x20 to 0x7e, newline and UTF-8 bytes
    // included, becomes '?': "a\nb" gives "a?b".
    for (char c : text.substr(0, 400)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return out;
}

// Owned by root or the user, and writable by no one else.
Result<void, std::string> check_owner_and_mode(const struct stat& info, uid_t user, const std::string& what) {
    // uid 0 is root; any other owner than root or `user` is refused.
    if (info.st_uid != 0 && info.st_uid != user) {
        return unexpected(what + " belongs to user " + std::to_string(info.st_uid));
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return unexpected(what + " is writable by its group or by others");
    }
    return {};
}

Result<std::filesystem::path, std::string> own_executable() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink does not add a terminator, and a length that fills the whole buffer may be cut
    // short, so that case is refused along with an empty or failed result.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return unexpected(std::string("the program's own file cannot be found: ") +
                          (length < 0 ? std::strerror(errno) : "its path is too long"));
    }
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(length)));
}

std::optional<std::string> find_trusted_folder() {
    // Both failure lines start with this text and end by naming the scheme as the way pages reach
    // the bridge.
    constexpr std::string_view fallback_line = "truss: not loading the web extension";
    auto executable = own_executable();
    if (!executable) {
        (void)runtime::write_stderr(std::string(fallback_line) + ": " + printable(executable.error()) +
                                    "; pages reach the bridge through its scheme\n");
        return std::nullopt;
    }
    const auto folder = folder_beside(*executable, TRESSIVAL_WEB_EXTENSION_RELATIVE_DIR);
    if (auto checked = check_extension_folder(folder, TRESSIVAL_WEB_EXTENSION_MODULE, ::getuid()); !checked) {
        (void)runtime::write_stderr(std::string(fallback_line) + " from " + printable(folder.string()) + ": " +
                                    printable(checked.error()) + "; pages reach the bridge through its scheme\n");
        return std::nullopt;
    }
    return folder.string();
}

} // namespace

std::filesystem::path folder_beside(const std::filesystem::path& executable, const std::filesystem::path& relative) {
    return (executable.parent_path() / relative).lexically_normal();
}

Result<void, std::string> check_extension_folder(const std::filesystem::path& folder, std::string_view module,
                                                 uid_t user) {
    // The folder itself is opened without following a link, and judged by what was opened.
    FileCloser opened{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (opened.fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return unexpected(std::string("the folder does not exist"));
        }
        if (error == ELOOP || error == ENOTDIR) {
            return unexpected(std::string("it is a symbolic link or no folder"));
        }
        return unexpected(std::string("the folder cannot be opened: ") + std::strerror(error));
    }
    struct stat info {};
    if (::fstat(opened.fd, &info) != 0) {
        return unexpected(std::string("the folder cannot be examined: ") + std::strerror(errno));
    }
    if (auto fine = check_owner_and_mode(info, user, "the folder"); !fine) {
        return fine;
    }
    // The engine loads every module it finds here, so every entry must be as trustworthy as ours.
    const int listed = ::dup(opened.fd);
    if (listed < 0) {
        return unexpected(std::string("the folder cannot be listed: ") + std::strerror(errno));
    }
    std::unique_ptr<DIR, DirCloser> entries(::fdopendir(listed));
    if (!entries) {
        const int error = errno;
        ::close(listed);
        return unexpected(std::string("the folder cannot be listed: ") + std::strerror(error));
    }
    bool found = false;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat item {};
        // Each entry is examined relative to the opened descriptor and without following links, so
        // the check looks at the entry itself inside the folder that was opened.
        if (::fstatat(opened.fd, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0) {
            return unexpected(printable(name) + " cannot be examined: " + std::strerror(errno));
        }
        if (S_ISLNK(item.st_mode)) {
            return unexpected(printable(name) + " is a symbolic link");
        }
        if (auto fine = check_owner_and_mode(item, user, printable(name)); !fine) {
            return fine;
        }
        // Only the module's name has to be a regular file; every other entry must still pass the
        // link and ownership checks above.
        if (name == module) {
            if (!S_ISREG(item.st_mode)) {
                return unexpected(printable(name) + " is no regular file");
            }
            found = true;
        }
    }
    if (!found) {
        return unexpected("the folder holds no " + printable(module));
    }
    return {};
}

const std::optional<std::string>& trusted_web_extension_folder() {
    // A function-local static is initialised once, even with several threads, so the folder is
    // checked and any refusal written only once per process.
    static const std::optional<std::string> folder = find_trusted_folder();
    return folder;
}

} // namespace tressival::shell::linux_backend
