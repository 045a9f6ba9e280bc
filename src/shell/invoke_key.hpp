#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tressival::shell {

// Z85 (the ZeroMQ base-85 text encoding). Only inputs whose length is a multiple of 4 have an
// encoding; other lengths give nothing.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// The per-start key of the command bridge: 16 random bytes as 20 characters of Z85. Pages receive it
// only through the page script, so a request that carries another key did not come from a page of
// this start.
class InvokeKey {
  public:
    static constexpr std::size_t byte_length = 16;
    static constexpr std::size_t text_length = 20;

    // Draws a fresh key from the system's random source.
    static InvokeKey generate();
    // A key from known bytes (tests).
    static InvokeKey from_bytes(std::span<const std::uint8_t, byte_length> bytes);

    const std::string& text() const { return text_; }

    // Compares in time independent of where the texts differ, so a page cannot guess the key
    // character by character.
    bool matches(std::string_view candidate) const;

  private:
    explicit InvokeKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace tressival::shell
