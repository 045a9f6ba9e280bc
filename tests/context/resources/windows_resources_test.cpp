// Reads the compiled resource file record by record, the version block node by node, and the
// linkable object's resource tree, with readers of its own: what the resource compiler wrote is
// checked, not assumed.
#include "context/icon/committed_icon_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tressival {
namespace {

using Bytes = std::span<const std::uint8_t>;
using testing_icons::le16;
using testing_icons::le32;

// Numeric resource type identifiers, compared with the ordinals read from both files.
constexpr std::uint32_t rt_icon = 3;
constexpr std::uint32_t rt_group_icon = 14;
constexpr std::uint32_t rt_version = 16;
constexpr std::uint32_t rt_manifest = 24;
// Language identifier that every resource in both files is expected to carry.
constexpr std::uint32_t english_united_states = 1033;

// Rounds up to the next multiple of 4. For example, 5 becomes 8, 8 stays 8 and 0 stays 0.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The defaulted comparison orders by type first and then id, which fixes the map order that the
// key lists below are compared in.
struct ResourceKey {
    std::uint32_t type;
    std::uint32_t id;
    friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
};

struct Resource {
    std::uint32_t language;
    std::vector<std::uint8_t> data;
};

// A .res file: an empty leading record, then one record per resource, each a header (data size,
// header size, type, name, data version, memory flags, language, version, characteristics) and the
// data, both padded to 4 bytes. Types and names here are all numbers (0xFFFF and a 16-bit ordinal).
class ResourceFile {
public:
    // Problems in the file are reported as test failures rather than exceptions, so a damaged file
    // yields a partly filled map plus failures.
    static ResourceFile read(const std::string& path) {
        ResourceFile file;
        file.parse(testing_icons::read_whole_file(path));
        return file;
    }

    std::map<ResourceKey, Resource> resources;

private:
    // Walks the records from the start and stops at the first one it cannot read, keeping every
    // resource read before it.
    void parse(Bytes b) {
        std::size_t at = 0;
        bool first = true;
        while (at < b.size()) {
            // 32 bytes is the smallest header when type and name are both ordinals: size, header
            // size, type, name and data version take 4 bytes each, then memory flags and language
            // take 2 each, then version and characteristics take 4 each.
            if (b.size() - at < 32) {
                ADD_FAILURE() << "a record header is cut short at byte " << at;
                return;
            }
            const std::size_t data_size = le32(b, at);
            const std::size_t header_size = le32(b, at + 4);
            // The checks run in this order so that each subtraction is done only after the earlier
            // check has kept it from wrapping below zero.
            if (header_size < 32 || header_size > b.size() - at || data_size > b.size() - at - header_size) {
                ADD_FAILURE() << "a record runs past the end of the file at byte " << at;
                return;
            }
            const auto type = ordinal(b, at + 8);
            const auto name = ordinal(b, at + 12);
            if (!type || !name) {
                ADD_FAILURE() << "a record at byte " << at << " has a type or name that is not a number";
                return;
            }
            // Language is 10 bytes before the header's end, with characteristics (4 bytes) and
            // version (4 bytes) after it. With a 32-byte header that is offset 22.
            const std::uint32_t language = le16(b, at + header_size - 10);
            const Bytes data = b.subspan(at + header_size, data_size);
            // The leading empty record is checked but never stored.
            if (first) {
                EXPECT_EQ(data_size, 0u) << "the leading record is not empty";
                EXPECT_EQ(*type, 0u);
                EXPECT_EQ(*name, 0u);
                first = false;
            } else {
                // `emplace` keeps the first record for a key, so a repeated key is reported
                // instead of silently replacing the earlier one.
                const bool inserted =
                    resources.emplace(ResourceKey{*type, *name}, Resource{language, {data.begin(), data.end()}}).second;
                EXPECT_TRUE(inserted) << "resource " << *type << "/" << *name << " appears twice";
            }
            // Only the data is padded here. For example, a 90-byte data part after a 32-byte
            // header moves `at` on by 32 + 92.
            at += header_size + align4(data_size);
        }
    }

    // A numeric type or name is the marker 0xFFFF followed by a 16-bit ordinal. Anything else is a
    // string name and yields no value.
    static std::optional<std::uint32_t> ordinal(Bytes b, std::size_t at) {
        if (le16(b, at) != 0xFFFF) {
            return std::nullopt;
        }
        return le16(b, at + 2);
    }
};

class WindowsResources : public testing::Test {
protected:
    // The file is parsed once for the whole suite and shared by every test through this static
    // pointer. The path comes from a build-time macro.
    static void SetUpTestSuite() { file_ = new ResourceFile(ResourceFile::read(TRESSIVAL_RESOURCE_FILE)); }
    static void TearDownTestSuite() {
        delete file_;
        file_ = nullptr;
    }

    static const Resource& get(std::uint32_t type, std::uint32_t id) {
        // The empty resource is static so that the returned reference stays valid after the
        // function returns.
        static const Resource none{0, {}};
        const auto found = file_->resources.find({type, id});
        if (found == file_->resources.end()) {
            ADD_FAILURE() << "no resource " << type << "/" << id;
            return none;
        }
        return found->second;
    }

    static ResourceFile* file_;
};

ResourceFile* WindowsResources::file_ = nullptr;

TEST_F(WindowsResources, HoldsExactlyTheIconsGroupVersionAndManifestInEnglishUnitedStates) {
    const std::vector<ResourceKey> expected_keys{{rt_icon, 1}, {rt_icon, 2}, {rt_icon, 3},
                                                 {rt_icon, 4}, {rt_icon, 5}, {rt_icon, 6},
                                                 {rt_group_icon, 32512}, {rt_version, 1}, {rt_manifest, 1}};
    std::vector<ResourceKey> keys;
    // The map is ordered by type and then id, so `keys` comes out in the same order as
    // `expected_keys`.
    for (const auto& [key, resource] : file_->resources) {
        keys.push_back(key);
        EXPECT_EQ(resource.language, english_united_states) << "resource " << key.type << "/" << key.id;
    }
    EXPECT_EQ(keys, expected_keys);
    // The icons' sizes are those of their images, checked with the group below.
    EXPECT_EQ(get(rt_group_icon, 32512).data.size(), 90u);
    EXPECT_EQ(get(rt_version, 1).data.size(), 472u);
    EXPECT_EQ(get(rt_manifest, 1).data.size(), 334u);
}

TEST_F(WindowsResources, IconGroupNamesTheSixPngIconsOfTheCommittedIconFile) {
    const Bytes group = get(rt_group_icon, 32512).data;
    ASSERT_EQ(group.size(), 90u);
    EXPECT_EQ(le16(group, 0), 0u) << "reserved";
    EXPECT_EQ(le16(group, 2), 1u) << "type";
    ASSERT_EQ(le16(group, 4), 6u) << "count";

    const auto committed = testing_icons::read_icon_file();
    ASSERT_EQ(committed.entries.size(), 6u);
    // A one-byte width cannot hold 256, so the last entry stores 0 for that size.
    constexpr std::array<std::uint32_t, 6> stored_sizes{16, 32, 48, 64, 128, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        // Entries follow the 6-byte header, 14 bytes each. For example, entry 6 starts at 6 + 14 *
        // 5 = 76.
        const std::size_t at = 6 + 14 * i;
        EXPECT_EQ(group[at], stored_sizes[i]) << "width";
        EXPECT_EQ(group[at + 1], stored_sizes[i]) << "height";
        EXPECT_EQ(group[at + 2], 0) << "colour count";
        EXPECT_EQ(group[at + 3], 0) << "reserved";
        EXPECT_EQ(le16(group, at + 4), 1u) << "planes";
        EXPECT_EQ(le16(group, at + 6), 32u) << "bits per pixel";
        // The last two bytes of an entry are the identifier of the icon resource holding its
        // image.
        const std::uint32_t id = le16(group, at + 12);
        EXPECT_EQ(id, i + 1) << "icon identifier";

        const Bytes icon = get(rt_icon, id).data;
        // Bytes 8 to 11 of the entry give the image's size, which must equal the size of the icon
        // resource it names.
        EXPECT_EQ(le32(group, at + 8), icon.size()) << "byte count";
        const Bytes image = committed.entries[i].image;
        // Each icon resource must be byte for byte the image stored for the same entry in the
        // committed icon file.
        EXPECT_TRUE(std::equal(icon.begin(), icon.end(), image.begin(), image.end()))
            << "the icon resource is not the icon file's image";
        // A PNG stream whose header names the square the entry stands for (0 meaning 256).
        ASSERT_GE(icon.size(), 24u);
        EXPECT_EQ(icon[0], 0x89);
        // The first chunk's type sits at bytes 12 to 15, after the 8-byte stream signature and the
        // 4-byte chunk length.
        EXPECT_EQ(std::string(icon.begin() + 12, icon.begin() + 16), "IHDR");
        const std::uint32_t side = stored_sizes[i] == 0 ? 256 : stored_sizes[i];
        // Width and height are big-endian 32-bit values at bytes 16 and 20. Only their low two
        // bytes are read, which is enough because no side exceeds 256.
        EXPECT_EQ(std::uint32_t{icon[18]} << 8 | icon[19], side) << "PNG width";
        EXPECT_EQ(std::uint32_t{icon[22]} << 8 | icon[23], side) << "PNG height";
    }
}

// One node of a version block: length, value length, type, key, value, children; all padded to 4.
struct VersionNode {
    // 1 marks a text value and anything else a binary value, which decides how `value_length` is
    // counted.
    std::uint32_t type = 0;
    std::uint32_t value_length = 0;
    std::string key;
    Bytes value;
    std::vector<VersionNode> children;
};

// Text of UTF-16 code units below 0x80 (all this block holds); anything else shows as '?'.
std::string ascii_of_utf16(Bytes b, std::size_t at, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = le16(b, at + 2 * i);
        // Each unit is 2 bytes, little-endian, starting at `at`.
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

// Reads the node at `at`; fails the test and returns nothing when it runs past `end`.
std::optional<VersionNode> read_node(Bytes b, std::size_t at, std::size_t end, std::size_t& next) {
    // The node needs room for its 6-byte length, value length and type, a length of at least 6,
    // and a length that ends within `end`. All three are checked before the length is used for any
    // offset.
    if (end - at < 6 || le16(b, at) < 6 || le16(b, at) > end - at) {
        ADD_FAILURE() << "a version node at byte " << at << " runs past its parent";
        return std::nullopt;
    }
    const std::size_t node_end = at + le16(b, at);
    VersionNode node;
    node.value_length = le16(b, at + 2);
    node.type = le16(b, at + 4);
    std::size_t cursor = at + 6;
    // The key is a UTF-16 string that ends at the first zero unit. The scan never steps past the
    // node's end.
    while (cursor + 2 <= node_end && le16(b, cursor) != 0) {
        cursor += 2;
    }
    if (cursor + 2 > node_end) {
        ADD_FAILURE() << "a version node's key at byte " << at << " is not terminated";
        return std::nullopt;
    }
    node.key = ascii_of_utf16(b, at + 6, (cursor - at - 6) / 2);
    // Skips the terminator and pads. Trace for "VS_VERSION_INFO", which has 15 units: the key ends
    // at 6 + 30 = 36, the terminator makes 38, and padding makes 40.
    cursor = align4(cursor + 2);
    // Text values count UTF-16 units, binary values bytes.
    const std::size_t value_bytes = node.type == 1 ? node.value_length * 2 : node.value_length;
    // Padding can carry `cursor` past `node_end`. Taking the minimum keeps the subtraction from
    // wrapping around.
    if (value_bytes > node_end - std::min(cursor, node_end)) {
        ADD_FAILURE() << "the value of version node \"" << node.key << "\" runs past the node";
        return std::nullopt;
    }
    node.value = b.subspan(cursor, value_bytes);
    cursor = align4(cursor + value_bytes);
    // Whatever follows the padded value up to the node's end is read as children. Each child is
    // bounded by this node's end rather than the parent's.
    while (cursor < node_end) {
        std::size_t after = 0;
        auto child = read_node(b, cursor, node_end, after);
        if (!child) {
            return std::nullopt;
        }
        node.children.push_back(std::move(*child));
        cursor = align4(after);
    }
    // `next` is written only on success, so a caller must not read it after a failure.
    next = node_end;
    return node;
}

std::string text_value(const VersionNode& node) {
    // A text value must end in a zero unit. The units before it become the text; for example, 12
    // bytes hold 6 units and give 5 characters.
    if (node.type != 1 || node.value.size() < 2 || le16(node.value, node.value.size() - 2) != 0) {
        ADD_FAILURE() << "\"" << node.key << "\" holds no terminated text";
        return {};
    }
    return ascii_of_utf16(node.value, 0, node.value.size() / 2 - 1);
}

// Keys come out in the order the children appear in the block, so comparisons below also check
// their order.
std::vector<std::string> keys_of(const VersionNode& node) {
    std::vector<std::string> keys;
    for (const auto& child : node.children) {
        keys.push_back(child.key);
    }
    return keys;
}

TEST_F(WindowsResources, VersionBlockHoldsTheFixedPartFiveStringsAndOneTranslation) {
    const Bytes block = get(rt_version, 1).data;
    ASSERT_EQ(block.size(), 472u);
    std::size_t end = 0;
    // `end` must reach the block's size, which shows that no bytes trail the root node.
    const auto root = read_node(block, 0, block.size(), end);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(end, block.size());
    EXPECT_EQ(root->key, "VS_VERSION_INFO");

    // The fixed part.
    ASSERT_EQ(root->value.size(), 52u);
    const Bytes fixed = root->value;
    EXPECT_EQ(le32(fixed, 0), 0xFEEF04BDu) << "signature";
    EXPECT_EQ(le32(fixed, 4), 0x00010000u) << "structure version";
    // Each version is two 32-bit fields, each holding a high and a low 16-bit part. For example,
    // 0x00010000 gives {1, 0}.
    const std::array<std::uint32_t, 4> file_version{le32(fixed, 8) >> 16, le32(fixed, 8) & 0xFFFF,
                                                    le32(fixed, 12) >> 16, le32(fixed, 12) & 0xFFFF};
    const std::array<std::uint32_t, 4> product_version{le32(fixed, 16) >> 16, le32(fixed, 16) & 0xFFFF,
                                                       le32(fixed, 20) >> 16, le32(fixed, 20) & 0xFFFF};
    constexpr std::array<std::uint32_t, 4> one_zero_zero_zero{1, 0, 0, 0};
    EXPECT_EQ(file_version, one_zero_zero_zero);
    EXPECT_EQ(product_version, one_zero_zero_zero);
    EXPECT_EQ(le32(fixed, 24), 0x3Fu) << "flags mask";
    EXPECT_EQ(le32(fixed, 28), 0u) << "flags";
    EXPECT_EQ(le32(fixed, 32), 0x00040004u) << "operating system";
    EXPECT_EQ(le32(fixed, 36), 1u) << "file type";
    EXPECT_EQ(le32(fixed, 40), 0u) << "file subtype";
    EXPECT_EQ(le32(fixed, 44), 0u) << "date, high part";
    EXPECT_EQ(le32(fixed, 48), 0u) << "date, low part";

    ASSERT_EQ(keys_of(*root), (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));

    // One string table, language neutral and Unicode, with the five strings in order and no other.
    const VersionNode& string_info = root->children[0];
    ASSERT_EQ(keys_of(string_info), std::vector<std::string>{"000004b0"});
    const VersionNode& table = string_info.children[0];
    const std::vector<std::pair<std::string, std::string>> expected_strings{
        {"CompanyName", "orlimo"},   {"FileDescription", "Tressival"}, {"FileVersion", "1.0.0"},
        {"ProductName", "Tressival"}, {"ProductVersion", "1.0.0"}};
    std::vector<std::pair<std::string, std::string>> strings;
    for (const auto& entry : table.children) {
        // `text_value` records a failure and yields an empty text for any entry that is not
        // terminated text.
        strings.emplace_back(entry.key, text_value(entry));
        EXPECT_TRUE(entry.children.empty()) << entry.key;
    }
    EXPECT_EQ(strings, expected_strings);
    // The texts name the same release as the numbers: 1.0.0 of 1.0.0.0.
    EXPECT_EQ(strings.at(2).second, std::to_string(file_version[0]) + "." + std::to_string(file_version[1]) +
                                        "." + std::to_string(file_version[2]));

    // One translation: language neutral (0x0000), code page 1200 (0x04B0).
    const VersionNode& var_info = root->children[1];
    ASSERT_EQ(keys_of(var_info), std::vector<std::string>{"Translation"});
    const VersionNode& translation = var_info.children[0];
    EXPECT_EQ(translation.type, 0u) << "binary value";
    ASSERT_EQ(translation.value.size(), 4u);
    EXPECT_EQ(le16(translation.value, 0), 0x0000u);
    EXPECT_EQ(le16(translation.value, 2), 0x04B0u);
}

TEST_F(WindowsResources, ManifestIsTheOneLineCommonControlsDependency) {
    const auto& data = get(rt_manifest, 1).data;
    const std::string manifest(data.begin(), data.end());
    // Compared exactly, including the leading and trailing spaces and the spacing inside.
    EXPECT_EQ(manifest,
              " <assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
              "  <dependency>  <dependentAssembly>  <assemblyIdentity  type=\"win32\""
              "  name=\"Microsoft.Windows.Common-Controls\"  version=\"6.0.0.0\"  processorArchitecture=\"*\""
              "  publicKeyToken=\"6595b64144ccf1df\"  language=\"*\"  />  </dependentAssembly>  </dependency>"
              "  </assembly> ");
}

// The object to link into the executable: its .rsrc section holds the resource tree of type, name
// and language directories, whose leaves are data entries (offset, size, code page, reserved).
struct LinkedResource {
    std::uint32_t language;
    // Read from the third 32-bit field of the leaf's data entry.
    std::uint32_t code_page;
    std::vector<std::uint8_t> data;
};

// Reads an object file's 20-byte header, finds its .rsrc section and walks the three-level tree
// into a map keyed like the .res file's.
std::map<ResourceKey, LinkedResource> read_resource_object(Bytes b) {
    std::map<ResourceKey, LinkedResource> out;
    if (b.size() < 20) {
        ADD_FAILURE() << "the object is shorter than its header";
        return out;
    }
    // The section count is at byte 2, and the optional header's size at byte 16. The section table
    // follows the header and that optional part.
    const std::size_t sections = le16(b, 2);
    const std::size_t table = 20 + le16(b, 16);
    Bytes rsrc;
    // Section headers are 40 bytes each. The loop stops at the file's end even if the stated count
    // is larger.
    for (std::size_t i = 0; i < sections && table + 40 * (i + 1) <= b.size(); ++i) {
        const std::size_t at = table + 40 * i;
        const std::size_t size = le32(b, at + 16);
        const std::size_t offset = le32(b, at + 20);
        // The section name is an 8-byte field padded with zeros. The section's bounds are checked
        // before it is cut out, so `subspan` cannot run past the file.
        if (std::string(b.begin() + at, b.begin() + at + 8) == std::string(".rsrc\0\0\0", 8) && offset <= b.size() &&
            size <= b.size() - offset) {
            rsrc = b.subspan(offset, size);
        }
    }
    if (rsrc.empty()) {
        ADD_FAILURE() << "the object has no .rsrc section";
        return out;
    }
    // Calls `visit(id, offset)` for every entry of the directory at `at`; false when it lies outside.
    const auto entries = [&](std::size_t at, auto&& visit) {
        // A directory has a 16-byte header whose bytes 12 and 14 count named and numbered entries.
        // Its 8-byte entries follow immediately.
        if (at + 16 > rsrc.size()) {
            return false;
        }
        const std::size_t count = le16(rsrc, at + 12) + le16(rsrc, at + 14);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = at + 16 + 8 * i;
            if (entry + 8 > rsrc.size()) {
                return false;
            }
            visit(le32(rsrc, entry), le32(rsrc, entry + 4));
        }
        return true;
    };
    // The high bit of an entry's second field marks a subdirectory, and its remaining bits give
    // that subdirectory's offset within the section.
    constexpr std::uint32_t subdirectory = 0x80000000u;
    // The three nested walks go from type to name to language, and the language level's entries
    // point at 16-byte data entries.
    const bool whole = entries(0, [&](std::uint32_t type, std::uint32_t names) {
        EXPECT_TRUE(names & subdirectory);
        EXPECT_TRUE(entries(names & ~subdirectory, [&](std::uint32_t id, std::uint32_t languages) {
            EXPECT_TRUE(languages & subdirectory);
            EXPECT_TRUE(entries(languages & ~subdirectory, [&](std::uint32_t language, std::uint32_t leaf) {
                // A failing `ASSERT` here returns only from this innermost lambda, so the
                // remaining leaves are still read.
                ASSERT_FALSE(leaf & subdirectory);
                ASSERT_LE(leaf + 16, rsrc.size());
                // In the object the data offset counts from the section's start; the link makes it an RVA.
                const std::size_t offset = le32(rsrc, leaf);
                const std::size_t size = le32(rsrc, leaf + 4);
                ASSERT_LE(offset, rsrc.size());
                ASSERT_LE(size, rsrc.size() - offset);
                const Bytes data = rsrc.subspan(offset, size);
                out[{type, id}] = LinkedResource{language, le32(rsrc, leaf + 8), {data.begin(), data.end()}};
            }));
        }));
    });
    // `whole` reflects only the top directory. The nested walks report their own bounds through
    // the `EXPECT_TRUE` calls around them.
    EXPECT_TRUE(whole) << "the resource tree runs past the .rsrc section";
    return out;
}

TEST_F(WindowsResources, LinkableObjectCarriesTheSameResourcesWithCodePageZero) {
    const auto object = read_resource_object(testing_icons::read_whole_file(TRESSIVAL_RESOURCE_OBJECT));
    std::vector<ResourceKey> object_keys;
    // Both maps use the same key order, so the two key lists can be compared directly afterwards.
    for (const auto& [key, linked] : object) {
        object_keys.push_back(key);
        SCOPED_TRACE("resource " + std::to_string(key.type) + "/" + std::to_string(key.id));
        EXPECT_EQ(linked.language, english_united_states);
        EXPECT_EQ(linked.code_page, 0u);
        EXPECT_EQ(linked.data, get(key.type, key.id).data);
    }
    std::vector<ResourceKey> res_keys;
    for (const auto& entry : file_->resources) {
        res_keys.push_back(entry.first);
    }
    EXPECT_EQ(object_keys, res_keys);
}

} // namespace
} // namespace tressival
