#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tressival::shell {

// The MIME type of an answer on the own origin, from the path that was asked for and the body that
// answers it. A path ending in ".svg" is typed by that alone. Otherwise the body decides when its
// content is recognised for certain (binary formats and HTML or SVG markup); text whose kind cannot
// be told from its content (scripts, style sheets, JSON) is typed by the path's extension.
std::string guess_content_type(std::string_view requested_path, std::span<const std::uint8_t> body);

} // namespace tressival::shell
