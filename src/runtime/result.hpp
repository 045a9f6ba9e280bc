#pragma once

#include <tl/expected.hpp>

namespace tressival {

// The result of an operation that can fail: a value, or an error value that says what went wrong.
// Error types provide `std::string debug_description() const`, which fatal-failure reports print.
template <class T, class E>
using Result = tl::expected<T, E>;

using tl::unexpected;

} // namespace tressival
