/*
 * Decodes the stored Brotli streams and answers the asset source's four operations over the
 * table's constant perfect-hash maps. get_asset finds an entry by key and passes its bytes to
 * decompress_brotli, while iterate_assets and content_security_hashes only hand back spans of
 * constant data. The decoder allocates through the program's allocator.
 */
#include "context/assets/embedded_asset_table.hpp"

#include "runtime/allocation.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace tressival {
namespace {

constexpr std::size_t window_size = 4096;

// Running out of memory inside the decoder ends the process the same way as anywhere else in the
// program, instead of reading as a corrupt asset.
void* allocate(void* /*opaque*/, std::size_t size) noexcept {
    return runtime::allocate_or_abort(size);
}
void release(void* /*opaque*/, void* block) noexcept { std::free(block); }

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

} // namespace

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> compressed) {
    // The unique_ptr destroys the decoder on every return path, successful or not.
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(allocate, release, nullptr));

    std::vector<std::uint8_t> output;
    // The compressed size is only a first guess at the output size; the vector grows past it as
    // needed.
    output.reserve(compressed.size());
    std::array<std::uint8_t, window_size> window;

    std::size_t consumed = 0;
    for (;;) {
        // Each outer pass offers at most one window of input; for 10,000 compressed bytes that are
        // taken whole, the pieces are 4,096, 4,096 and 1,808.
        const std::size_t piece = std::min(window_size, compressed.size() - consumed);
        std::size_t available_in = piece;
        const std::uint8_t* next_in = compressed.data() + consumed;
        BrotliDecoderResult result;
        // The inner loop drains the output window until the decoder stops asking for room,
        // appending each round's bytes up to next_out.
        do {
            std::size_t available_out = window.size();
            std::uint8_t* next_out = window.data();
            result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                   &next_out, nullptr);
            output.insert(output.end(), window.data(), next_out);
        } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        // Only what the decoder actually took counts as consumed, so any leftover input in a piece
        // shows up as stray bytes on success.
        consumed += piece - available_in;

        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean the stored data is not what the generator wrote.
            if (consumed != compressed.size()) {
                return std::nullopt;
            }
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            if (consumed == compressed.size()) {
                return std::nullopt; // the stream ends early
            }
            // Input remains, so the loop offers the next piece.
            break;
        default:
            return std::nullopt; // invalid stream
        }
    }
}

void EmbeddedAssetTable::setup_assets() {}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get_asset(std::string_view key) const {
    // An unknown key and an entry whose stream fails to decode both give nothing, so a caller
    // cannot tell them apart.
    const AssetEntry* entry = asset_map_.find(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decompress_brotli(entry->value);
}

std::span<const AssetEntry> EmbeddedAssetTable::iterate_assets() const noexcept { return asset_map_.entries; }

CspHashSequence EmbeddedAssetTable::content_security_hashes(std::string_view page_key) const noexcept {
    const CspHashMap::Entry* page = page_csp_hashes_.find(page_key);
    // A page with no hashes of its own gets an empty span, so its sequence holds only the global
    // hashes.
    return CspHashSequence(global_csp_hashes_, page != nullptr ? page->value : std::span<const CspHash>{});
}

} // namespace tressival
