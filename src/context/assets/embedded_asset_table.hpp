#pragma once

#include "context/assets/asset_source.hpp"
#include "context/assets/perfect_hash_map.hpp"

#include <cstdint>
#include <span>

namespace tressival {

// The key every generated asset map is built for, fixed so that builds are reproducible.
inline constexpr std::uint64_t asset_hash_key = 0xE207DE9EB6020399ULL;

using AssetMap = PerfectHashMap<std::span<const std::uint8_t>>;
using CspHashMap = PerfectHashMap<std::span<const CspHash>>;

// The frontend files compiled into the program: each file's Brotli stream under its path, and the
// content-security hashes that belong to them. The table only refers to constant data, so copying it
// copies no asset and dropping it releases nothing. Every operation is read-only and keeps its working
// state to itself, so the table may be used from several threads at once.
class EmbeddedAssetTable final : public AssetSource {
public:
    constexpr EmbeddedAssetTable(AssetMap asset_map, std::span<const CspHash> global_csp_hashes,
                                 CspHashMap page_csp_hashes) noexcept
        : asset_map_(asset_map), global_csp_hashes_(global_csp_hashes), page_csp_hashes_(page_csp_hashes) {}

    constexpr EmbeddedAssetTable(const EmbeddedAssetTable&) noexcept = default;
    constexpr EmbeddedAssetTable& operator=(const EmbeddedAssetTable&) noexcept = default;
    ~EmbeddedAssetTable() override = default;

    constexpr const AssetMap& asset_map() const noexcept { return asset_map_; }
    constexpr std::span<const CspHash> global_csp_hashes() const noexcept { return global_csp_hashes_; }
    constexpr const CspHashMap& page_csp_hashes() const noexcept { return page_csp_hashes_; }

    void setup_assets() override;
    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override;
    std::span<const AssetEntry> iterate_assets() const noexcept override;
    CspHashSequence content_security_hashes(std::string_view page_key) const noexcept override;

private:
    AssetMap asset_map_;
    std::span<const CspHash> global_csp_hashes_;
    CspHashMap page_csp_hashes_;
};

// Decodes one whole Brotli stream, reading at most 4,096 input bytes at a time through a 4,096-byte
// output window, into a buffer that starts at the compressed size. A stream that ends early, is
// invalid, or is followed by stray bytes gives nothing, never a partial result.
std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> compressed);

} // namespace tressival
