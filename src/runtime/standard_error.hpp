#pragma once

#include "runtime/result.hpp"
#include "runtime/system_error.hpp"

#include <string_view>

namespace tressival::runtime {

// Writes all of `text` to the standard error stream, unbuffered. A process started without a
// standard error stream (a desktop launch) drops the text: that is not an error. Any other failure
// to write is returned. Makes no allocation, so it is safe where memory has run out.
Result<void, SystemError> write_stderr(std::string_view text) noexcept;

} // namespace tressival::runtime
