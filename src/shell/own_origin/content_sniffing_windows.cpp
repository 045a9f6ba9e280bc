// Binary formats recognised by their signatures. The system's own sniffer (FindMimeFromData) answers
// from the registry and varies with what is installed; these signatures do not.
#include "shell/own_origin/content_sniffing.hpp"

#include <array>
#include <string_view>

namespace tressival::shell {
namespace {

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    std::string_view type;
};

using namespace std::string_view_literals;

constexpr std::array<Signature, 15> signatures{{
    {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    {0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {8, "WEBP"sv, "image/webp"}, // after "RIFF" and a size, checked below
    {0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    {0, "\0asm"sv, "application/wasm"},
    {0, "wOFF"sv, "font/woff"},
    {0, "wOF2"sv, "font/woff2"},
    {0, "OTTO"sv, "font/otf"},
    {0, "%PDF-"sv, "application/pdf"},
    {0, "PK\3\4"sv, "application/zip"},
    {0, "\x1F\x8B"sv, "application/gzip"},
    {0, "OggS"sv, "audio/ogg"},
    {0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
}};

} // namespace

std::optional<std::string> sniff_binary_content_type(std::span<const std::uint8_t> body) {
    const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
    for (const Signature& signature : signatures) {
        if (bytes.size() >= signature.offset + signature.bytes.size() &&
            bytes.substr(signature.offset, signature.bytes.size()) == signature.bytes &&
            (signature.offset == 0 || bytes.starts_with("RIFF"))) {
            return std::string(signature.type);
        }
    }
    return std::nullopt;
}

} // namespace tressival::shell
