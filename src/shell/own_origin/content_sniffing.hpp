#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tressival::shell {

// The MIME type of a binary format (an image, a font, a document, an archive...) that the platform
// recognises for certain from the bytes alone, or nothing: text of any kind is never typed here.
// Each platform defines it (content_sniffing_linux.cpp, content_sniffing_windows.cpp).
std::optional<std::string> sniff_binary_content_type(std::span<const std::uint8_t> body);

} // namespace tressival::shell
