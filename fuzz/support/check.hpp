#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property of the code under fuzzing. A broken one aborts, so libFuzzer keeps the input that broke it
// as a crash; the message says which property it was.
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            ::tressival::fuzz::property_broken(#condition, __FILE__, __LINE__);                          \
        }                                                                                                \
    } while (false)

namespace tressival::fuzz {

[[noreturn]] inline void property_broken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    std::abort();
}

// The input as text: the code under fuzzing takes any bytes.
inline std::string_view as_text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at its first `separator`: what comes before it and what follows it (everything and
// nothing when there is none).
struct Split {
    std::string_view head;
    std::string_view tail;
};

inline Split split_at(std::string_view input, char separator) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) {
        return {input, {}};
    }
    return {input.substr(0, at), input.substr(at + 1)};
}

} // namespace tressival::fuzz
