/*
 * Makes the command bridge's per-start key and checks candidates against it. Random bytes from the
 * platform are encoded as Z85 text. A candidate is compared with the key without stopping at the
 * first differing character.
 */
#include "shell/invoke_key.hpp"

#include "shell/platform.hpp"

#include <array>

namespace tressival::shell {
namespace {

constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

} // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Each 4 bytes form one big-endian 32-bit value, written as five base-85 digits, most
        // significant first. Because 85^5 exceeds 2^32, five digits always suffice; the bytes
        // 0,0,0,1 give "00001".
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        std::array<char, 5> group{};
        for (std::size_t j = group.size(); j-- > 0;) {
            group[j] = z85_alphabet[value % 85];
            value /= 85;
        }
        out.append(group.data(), group.size());
    }
    return out;
}

InvokeKey InvokeKey::generate() {
    std::array<std::byte, byte_length> raw{};
    platform::fill_random(raw);
    std::array<std::uint8_t, byte_length> bytes{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(raw[i]);
    }
    return from_bytes(bytes);
}

InvokeKey InvokeKey::from_bytes(std::span<const std::uint8_t, byte_length> bytes) {
    // The dereference cannot fail: 16 bytes are a multiple of 4 and give 20 characters.
    return InvokeKey(*z85_encode(bytes));
}

bool InvokeKey::matches(std::string_view candidate) const {
    // Only the length can end the comparison early. Every character is XORed and the results ORed
    // together, so any difference leaves a nonzero value.
    if (candidate.size() != text_.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        difference |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
    }
    return difference == 0;
}

} // namespace tressival::shell
