/*
 * Encodes and decodes PNG streams through libpng, and writes and reads the icon container that
 * stores several PNG images after a small directory. Each libpng call passes an ErrorSink as
 * libpng's error pointer and a vector or ReadCursor as its I/O pointer. The callbacks recover
 * these, move the bytes, and on error copy the message and jump back to the setjmp in encode_rows
 * or decode_rows, which free libpng's structures and return false. The public functions check
 * sizes, keep row pointers, cursor and sink in their own frames, and turn a false return into a
 * CodecError carrying the sink's message.
 */
#include "icons/icon_codec.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace tressival::icons {
namespace {

// libpng reports errors by a long jump back to the function that set it up. The functions that call
// libpng keep only trivially destructible objects in their own frames, so the jump skips no clean-up;
// what they build lives in the caller's frame and is reached through a pointer.

struct ErrorSink {
    // A fixed buffer keeps the sink trivially destructible across the long jump; longer messages
    // are cut to 255 characters by snprintf.
    char message[256] = "";
};

// libpng requires an error handler that never returns; the jump lands at the setjmp of whichever
// of encode_rows or decode_rows created this png struct.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop encoding or decoding.
void on_png_warning(png_structp, png_const_charp) {}

// The I/O pointer is the caller's vector, so every chunk libpng emits is appended and the vector
// ends up holding the whole stream.
void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void flush_nothing(png_structp) {}

// Invariant: offset never exceeds stream.size(); it counts the bytes already handed to libpng.
struct ReadCursor {
    std::span<const std::uint8_t> stream;
    std::size_t offset = 0;
};

void read_from_span(png_structp png, png_bytep data, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // Compared against the remaining bytes so nothing can overflow: with 100 bytes, offset 96 and
    // a request for 8, 8 > 4 raises the error, and png_error does not return, so the copy is
    // skipped.
    if (length > cursor->stream.size() - cursor->offset) {
        png_error(png, "the stream ends early");
    }
    std::memcpy(data, cursor->stream.data() + cursor->offset, length);
    cursor->offset += length;
}

// Returns false with `sink` filled on failure. `rows` points at the image's rows.
bool encode_rows(const RgbaImage& image, png_bytep* rows, std::vector<std::uint8_t>* out, ErrorSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(sink->message, sizeof sink->message, "cannot create the PNG writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A later png_error comes back here with a nonzero value; the sink already holds the message,
    // so only the structures are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Checked after setjmp so that this failure takes the same clean-up path as every other error.
    if (info == nullptr) {
        png_error(png, "cannot create the PNG header");
    }
    png_set_write_fn(png, out, append_to_vector, flush_nothing);
    // One IDAT: a compression buffer larger than any compressed image of ours. The raw image plus a
    // filter byte per row bounds what the deflate stream can grow to, with room for zlib's overhead.
    const std::size_t raw = static_cast<std::size_t>(image.height) * (image.width * 4u + 1u);
    // For a 16-pixel image, raw is 16 * (64 + 1) = 1040 bytes, giving a buffer of 1040 + 10 + 1024
    // = 2074 bytes.
    png_set_compression_buffer_size(png, raw + raw / 100 + 1024);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The row pointers point into image.pixels and must stay valid until png_write_png returns.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Fills `image` from the stream; returns false with `sink` filled on failure.
bool decode_rows(ReadCursor* cursor, RgbaImage* image, ErrorSink* sink) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(sink->message, sizeof sink->message, "cannot create the PNG reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (info == nullptr) {
        png_error(png, "cannot create the PNG header");
    }
    png_set_read_fn(png, cursor, read_from_span);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    // Only this exact format is accepted and no transforms are requested, so every decoded row is
    // exactly width * 4 bytes, matching the buffer sized below.
    if (bit_depth != 8 || colour_type != PNG_COLOR_TYPE_RGBA || interlace != PNG_INTERLACE_NONE) {
        png_error(png, "not a non-interlaced 8-bit RGBA image");
    }
    // The cap bounds the allocation to at most 4096 * 4096 * 4 bytes, 64 MiB.
    if (width > 4096 || height > 4096) {
        png_error(png, "image larger than 4096 pixels");
    }
    // On a later error the image is left partly filled, but decode_png then discards it.
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (png_uint_32 y = 0; y < height; ++y) {
        // Row y starts at y * width * 4; with width 16, row 3 starts at byte 192.
        png_read_row(png, image->pixels.data() + static_cast<std::size_t>(y) * width * 4, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Icon files store integers little-endian, low byte first.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// No bounds check here: callers ensure that at + 1 lies inside bytes.
std::uint32_t get_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return get_u16(bytes, at) | get_u16(bytes, at + 2) << 16;
}

// The header is three 16-bit fields: reserved, type and image count.
constexpr std::size_t icon_header_size = 6;
constexpr std::size_t icon_entry_size = 16;

} // namespace

Result<std::vector<std::uint8_t>, CodecError> encode_png(const RgbaImage& image) {
    // 4096 matches the limit decode_png accepts, so any stream encoded here can be decoded again.
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return unexpected(CodecError{"an image of " + std::to_string(image.width) + " by " +
                                     std::to_string(image.height) + " pixels cannot hold " +
                                     std::to_string(image.pixels.size()) + " bytes"});
    }
    std::vector<png_bytep> rows(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // libpng only reads through these pointers while writing.
        rows[y] = const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4);
    }
    std::vector<std::uint8_t> out;
    ErrorSink sink;
    // The rows, out and sink live in this frame, outside the setjmp frame, so the jump destroys
    // nothing.
    if (!encode_rows(image, rows.data(), &out, &sink)) {
        return unexpected(CodecError{std::string("cannot encode the PNG stream: ") + sink.message});
    }
    return out;
}

Result<RgbaImage, CodecError> decode_png(std::span<const std::uint8_t> stream) {
    ReadCursor cursor{stream, 0};
    RgbaImage image;
    ErrorSink sink;
    if (!decode_rows(&cursor, &image, &sink)) {
        return unexpected(CodecError{std::string("cannot decode the PNG stream: ") + sink.message});
    }
    return image;
}

Result<std::vector<std::uint8_t>, CodecError> write_icon_file(std::span<const SquarePng> images) {
    // The image count is stored in 16 bits.
    if (images.empty() || images.size() > 0xFFFF) {
        return unexpected(CodecError{"an icon file holds 1 to 65535 images"});
    }
    std::vector<std::uint8_t> out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // type: icon
    put_u16(out, static_cast<std::uint32_t>(images.size()));
    // The first stream starts right after the directory: with six images, 6 + 16 * 6 = 102.
    std::size_t offset = icon_header_size + icon_entry_size * images.size();
    for (const SquarePng& image : images) {
        if (image.size == 0 || image.size > 256) {
            return unexpected(CodecError{"an icon image is 1 to 256 pixels square, not " + std::to_string(image.size)});
        }
        // Offsets and lengths are stored in 32 bits, so every stream must end below 4 GiB.
        if (offset + image.stream.size() > std::numeric_limits<std::uint32_t>::max()) {
            return unexpected(CodecError{"the icon file would exceed 4 GiB"});
        }
        // 256 does not fit in a byte and is stored as 0; read_icon_file maps 0 back to 256.
        const auto stored_size = static_cast<std::uint8_t>(image.size == 256 ? 0 : image.size);
        out.push_back(stored_size);  // width
        out.push_back(stored_size);  // height
        out.push_back(0);            // colour count: not a palette image
        out.push_back(0);            // reserved
        put_u16(out, 1);             // planes
        put_u16(out, 32);            // bits per pixel
        // Directory entries and streams follow the same order, so each offset is where the second
        // loop places that stream.
        put_u32(out, static_cast<std::uint32_t>(image.stream.size()));
        put_u32(out, static_cast<std::uint32_t>(offset));
        offset += image.stream.size();
    }
    for (const SquarePng& image : images) {
        out.insert(out.end(), image.stream.begin(), image.stream.end());
    }
    return out;
}

Result<std::vector<IconEntry>, CodecError> read_icon_file(std::span<const std::uint8_t> file) {
    if (file.size() < icon_header_size || get_u16(file, 0) != 0 || get_u16(file, 2) != 1) {
        return unexpected(CodecError{"not an icon file"});
    }
    const std::size_t count = get_u16(file, 4);
    // The whole directory must be present before any entry is read; count is at most 65535, so the
    // product cannot overflow.
    if (file.size() < icon_header_size + icon_entry_size * count) {
        return unexpected(CodecError{"the icon file's directory is cut short"});
    }
    std::vector<IconEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = icon_header_size + icon_entry_size * i;
        const std::size_t length = get_u32(file, at + 8);
        const std::size_t offset = get_u32(file, at + 12);
        // Testing offset first keeps file.size() - offset from wrapping around; a zero length is
        // accepted.
        if (offset > file.size() || length > file.size() - offset) {
            return unexpected(CodecError{"icon image " + std::to_string(i + 1) + " lies outside the file"});
        }
        // Each image is a subspan of file, so the entries stay valid only while the caller keeps
        // those bytes.
        entries.push_back(IconEntry{file[at] == 0 ? 256u : file[at], file[at + 1] == 0 ? 256u : file[at + 1],
                                    static_cast<std::uint16_t>(get_u16(file, at + 4)),
                                    static_cast<std::uint16_t>(get_u16(file, at + 6)), file.subspan(offset, length)});
    }
    return entries;
}

Result<std::vector<std::uint8_t>, CodecError> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return unexpected(CodecError{"cannot open " + path});
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file is expected; only bad() marks a failed read.
    if (in.bad()) {
        return unexpected(CodecError{"cannot read " + path});
    }
    return bytes;
}

Result<void, CodecError> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close so that a failure while flushing on close is reported too; a file that
    // never opened also fails here.
    if (!out) {
        return unexpected(CodecError{"cannot write " + path});
    }
    return {};
}

} // namespace tressival::icons
