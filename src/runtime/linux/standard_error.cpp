/*
 * Writes text to descriptor 2 with raw write calls, looping until every byte is out, retrying
 * interrupted calls and treating a closed descriptor as nothing to write to.
 */
#include "runtime/standard_error.hpp"

#include <cerrno>
#include <unistd.h>

namespace tressival::runtime {

Result<void, SystemError> write_stderr(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EBADF) {
                return {}; // no stream to write to
            }
            return unexpected(SystemError{errno});
        }
        // A partial write leaves the rest of the view for the next pass; for example, 10 of 25
        // bytes written leaves 15.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace tressival::runtime
