// Brotli decoding behind `get_asset`. The first input byte picks the road:
//   even: the rest is a stored stream; the table's decoder, which reads and writes 4,096 bytes at a
//         time, must agree with one whole-buffer decode by the Brotli library: the same bytes, or
//         nothing when the stream is invalid, ends early or has bytes after its end.
//   odd:  the rest is an asset's content; compressed and stored in a one-entry table, `get_asset`
//         gives it back exactly, and gives nothing for another key, for the stream cut short, and for
//         the stream with a byte after its end.
#include "context/assets/embedded_asset_table.hpp"
#include "support/check.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Streams whose output exceeds this are judged by the table's decoder alone.
constexpr std::size_t reference_output_limit = 1 << 20;

struct Reference {
    bool decided = false;
    std::optional<Bytes> output;
};

Reference decode_whole(std::span<const std::uint8_t> stream) {
    static std::array<std::uint8_t, reference_output_limit> buffer;
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    switch (result) {
    case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) {
            return {true, std::nullopt};
        }
        return {true, Bytes(buffer.data(), next_out)};
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        return {false, std::nullopt};
    default:
        return {true, std::nullopt};
    }
}

void check_stored_stream(std::span<const std::uint8_t> stream) {
    const std::optional<Bytes> decoded = tressival::decompress_brotli(stream);
    const Reference reference = decode_whole(stream);
    if (reference.decided) {
        FUZZ_CHECK(decoded == reference.output);
    } else {
        FUZZ_CHECK(!decoded || decoded->size() > reference_output_limit);
    }
}

Bytes compress(std::span<const std::uint8_t> content, int quality, int window) {
    Bytes out(BrotliEncoderMaxCompressedSize(content.size()));
    std::size_t size = out.size();
    FUZZ_CHECK(BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, content.size(), content.data(), &size,
                                     out.data()) == BROTLI_TRUE);
    out.resize(size);
    return out;
}

std::optional<Bytes> get_from_table(std::span<const std::uint8_t> stream, std::string_view key) {
    using namespace tressival;
    static constexpr Displacement pairs[] = {{0, 0}};
    const AssetEntry entries[] = {{"/index.html", stream}};
    const EmbeddedAssetTable table(AssetMap{asset_hash_key, pairs, entries}, {}, CspHashMap{asset_hash_key, {}, {}});
    FUZZ_CHECK(table.iterate_assets().size() == 1);
    FUZZ_CHECK(table.content_security_hashes("/index.html").empty());
    return table.get_asset(key);
}

void check_round_trip(std::span<const std::uint8_t> content, std::uint8_t settings) {
    // Low qualities keep the encoder quick; the window spans Brotli's whole range.
    const int quality = settings % 4;
    const int window = BROTLI_MIN_WINDOW_BITS + (settings / 4) % (BROTLI_MAX_WINDOW_BITS - BROTLI_MIN_WINDOW_BITS + 1);
    Bytes stream = compress(content, quality, window);

    const std::optional<Bytes> back = get_from_table(stream, "/index.html");
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(std::equal(back->begin(), back->end(), content.begin(), content.end()));
    FUZZ_CHECK(!get_from_table(stream, "index.html").has_value());
    FUZZ_CHECK(!get_from_table(stream, "/INDEX.HTML").has_value());

    FUZZ_CHECK(!get_from_table(std::span(stream).first(stream.size() - 1), "/index.html").has_value());
    stream.push_back(settings);
    FUZZ_CHECK(!get_from_table(stream, "/index.html").has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        check_stored_stream(rest);
    } else {
        check_round_trip(rest, static_cast<std::uint8_t>(data[0] / 2));
    }
    return 0;
}
