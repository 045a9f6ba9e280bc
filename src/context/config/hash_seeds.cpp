#include "context/config/hash_seeds.hpp"

#include "runtime/fatal_failure.hpp"
#include "runtime/os.hpp"
#include "runtime/siphash.hpp"
#include "runtime/system_error.hpp"

#include <cerrno>
#include <cstring>
#include <optional>

namespace tressival {

namespace {

long system_random(void* buffer, std::size_t length) {
    return runtime::os::read_random(buffer, length);
}

} // namespace

namespace detail {

HashSeeds draw_hash_seeds(RandomSource source) {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const long n = source(bytes + got, sizeof bytes - got);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            runtime::fail_with_error("cannot draw hash seeds from the system's random source",
                                     runtime::SystemError{error});
        }
        got += static_cast<std::size_t>(n);
    }
    HashSeeds seeds;
    std::memcpy(&seeds.k0, bytes, 8);
    std::memcpy(&seeds.k1, bytes + 8, 8);
    return seeds;
}

} // namespace detail

HashSeeds new_hash_seeds() {
    thread_local std::optional<HashSeeds> current;
    if (!current) {
        current = detail::draw_hash_seeds(system_random);
    }
    const HashSeeds handed_out = *current;
    current->k0 += 1;
    return handed_out;
}

std::uint64_t sip_hash_1_3(HashSeeds seeds, std::string_view bytes) {
    return siphash::hash64<1, 3>({seeds.k0, seeds.k1}, bytes);
}

std::uint64_t sip_hash_2_4(HashSeeds seeds, std::string_view bytes) {
    return siphash::hash64<2, 4>({seeds.k0, seeds.k1}, bytes);
}

std::size_t SeededHash<std::filesystem::path>::operator()(const std::filesystem::path& key) const {
    // A zero byte never occurs inside a path element, so it keeps "ab" + "c" apart from "a" + "bc".
    std::string elements;
    // The native form is hashed as it is: bytes on Linux, UTF-16 units on Windows, with one zero unit
    // after each element.
    using Unit = std::filesystem::path::value_type;
    for (const auto& element : key) {
        const auto& native = element.native();
        elements.append(reinterpret_cast<const char*>(native.data()), native.size() * sizeof(Unit));
        elements.append(sizeof(Unit), '\0');
    }
    return static_cast<std::size_t>(sip_hash_1_3(seeds_, elements));
}

} // namespace tressival
