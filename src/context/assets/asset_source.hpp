#pragma once

#include "context/assets/perfect_hash_map.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tressival {

enum class CspHashKind { script, style };

// A content-security hash that a page's policy would list; the text refers to constant data.
struct CspHash {
    CspHashKind kind;
    std::string_view hash;

    friend constexpr bool operator==(const CspHash&, const CspHash&) = default;
};

// One stored asset: its path and its Brotli-compressed bytes, both constant data.
using AssetEntry = MapEntry<std::span<const std::uint8_t>>;

// The content-security hashes that hold for one page: every global entry, then the page's own. It
// refers to the table's lists and copies nothing; its iterators stay valid after it is gone.
class CspHashSequence {
public:
    class iterator {
    public:
        using value_type = CspHash;
        using difference_type = std::ptrdiff_t;
        using reference = const CspHash&;
        using pointer = const CspHash*;
        using iterator_category = std::forward_iterator_tag;

        constexpr iterator() noexcept = default;
        constexpr iterator(std::span<const CspHash> global, std::span<const CspHash> page,
                           std::size_t position) noexcept
            : global_(global), page_(page), position_(position) {}

        constexpr reference operator*() const noexcept {
            return position_ < global_.size() ? global_[position_] : page_[position_ - global_.size()];
        }
        constexpr pointer operator->() const noexcept { return &**this; }
        constexpr iterator& operator++() noexcept {
            ++position_;
            return *this;
        }
        constexpr iterator operator++(int) noexcept {
            iterator before = *this;
            ++position_;
            return before;
        }
        friend constexpr bool operator==(const iterator& a, const iterator& b) noexcept {
            return a.position_ == b.position_;
        }

    private:
        std::span<const CspHash> global_;
        std::span<const CspHash> page_;
        std::size_t position_ = 0;
    };

    constexpr CspHashSequence() noexcept = default;
    constexpr CspHashSequence(std::span<const CspHash> global, std::span<const CspHash> page) noexcept
        : global_(global), page_(page) {}

    constexpr std::size_t size() const noexcept { return global_.size() + page_.size(); }
    constexpr bool empty() const noexcept { return size() == 0; }
    constexpr iterator begin() const noexcept { return iterator(global_, page_, 0); }
    constexpr iterator end() const noexcept { return iterator(global_, page_, size()); }

private:
    std::span<const CspHash> global_;
    std::span<const CspHash> page_;
};

// The window shell's interface to a table of frontend files, with its four operations in their order.
class AssetSource {
public:
    virtual ~AssetSource() = default;

    // Prepares the source before the first window is created.
    virtual void setup_assets() = 0;

    // The decompressed bytes of the asset stored under `key` (compared byte for byte, so "/index.html"
    // and "index.html" are different keys), or nothing if there is no such asset or its stored data
    // cannot be decoded.
    virtual std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const = 0;

    // Every stored asset in table order, with its compressed bytes as stored; nothing is decoded.
    virtual std::span<const AssetEntry> iterate_assets() const noexcept = 0;

    // The hashes a policy for the page `page_key` would list: the global ones, then the page's own.
    virtual CspHashSequence content_security_hashes(std::string_view page_key) const noexcept = 0;

protected:
    AssetSource() = default;
    AssetSource(const AssetSource&) = default;
    AssetSource& operator=(const AssetSource&) = default;
};

} // namespace tressival
