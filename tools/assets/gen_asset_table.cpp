// Writes the C++ source of an embedded asset table: every regular file under a folder, compressed with
// Brotli and placed in a perfect-hash map under its path ("/" and the path inside the folder).
//
//   tressival_gen_asset_table <folder> <qualified function name> <output.cpp>
//
// The function it defines returns the table and is declared by the caller (for the program:
// context/assets/program_asset_table.hpp).

#include "context/assets/embedded_asset_table.hpp"
#include "tools/assets/perfect_hash_builder.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Asset {
    std::string key;
    std::vector<std::uint8_t> compressed;
};

struct Failure {
    std::string message;
};

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure{"cannot open " + path.string()};
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw Failure{"cannot read " + path.string()};
    }
    return bytes;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input, const fs::path& path) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0) {
        throw Failure{path.string() + " is too large to compress"};
    }
    std::vector<std::uint8_t> output(size);
    // Best quality and a 4 MiB window: the table is built once and read many times.
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                              output.data()) != BROTLI_TRUE) {
        throw Failure{"cannot compress " + path.string()};
    }
    output.resize(size);
    return output;
}

std::vector<Asset> collect(const fs::path& root) {
    if (!fs::is_directory(root)) {
        throw Failure{root.string() + " is not a folder"};
    }
    std::vector<Asset> assets;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string inside = entry.path().lexically_relative(root).generic_string();
        assets.push_back(Asset{"/" + inside, compress(read_file(entry.path()), entry.path())});
    }
    // Directory order differs between file systems; sorted input keeps the output reproducible.
    std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
    return assets;
}

// A C++ string literal with exactly the key's bytes; octal escapes cannot run into the next character.
std::string literal(std::string_view text) {
    std::string out = "std::string_view{\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            out += escaped;
        }
    }
    out += "\", " + std::to_string(text.size()) + "}";
    return out;
}

std::string bytes_array(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string out = "constexpr std::uint8_t " + name + "[" + std::to_string(bytes.size()) + "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%s0x%02x,", i % 16 == 0 ? "\n    " : " ", bytes[i]);
        out += hex;
    }
    out += "\n};\n";
    return out;
}

std::string hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llXULL", static_cast<unsigned long long>(value));
    return text;
}

std::string generate(const std::vector<Asset>& assets, const std::string& function) {
    std::vector<std::string_view> keys;
    keys.reserve(assets.size());
    for (const Asset& asset : assets) {
        keys.push_back(asset.key);
    }
    auto layout = tressival::perfect_hash::build_layout(keys, tressival::asset_hash_key);
    if (!layout) {
        throw Failure{layout.error().debug_description()};
    }

    std::string out = "// Written by tressival_gen_asset_table when the program is built. Do not edit.\n"
                      "#include \"context/assets/embedded_asset_table.hpp\"\n\n"
                      "namespace {\n\n";
    std::string entries = "constexpr tressival::AssetEntry asset_entries[] = {\n";
    for (std::size_t i = 0; i < layout->slots.size(); ++i) {
        const Asset& asset = assets[layout->slots[i]];
        const std::string name = "asset_" + std::to_string(i);
        out += bytes_array(name, asset.compressed);
        entries += "    {" + literal(asset.key) + ", " + name + "},\n";
    }
    std::string displacements = "constexpr tressival::Displacement asset_displacements[] = {";
    for (const tressival::Displacement& d : layout->displacements) {
        displacements += "\n    {" + std::to_string(d.d1) + "u, " + std::to_string(d.d2) + "u},";
    }
    if (!assets.empty()) {
        out += "\n" + entries + "};\n\n" + displacements + "\n};\n\n";
    }
    out += "} // namespace\n\n";

    // "a::b::name" becomes namespaces a and b around the function name.
    std::string qualified = function;
    std::vector<std::string> scopes;
    for (std::size_t sep; (sep = qualified.find("::")) != std::string::npos;) {
        scopes.push_back(qualified.substr(0, sep));
        qualified.erase(0, sep + 2);
    }
    for (const std::string& scope : scopes) {
        out += "namespace " + scope + " {\n";
    }
    const std::string key = hex64(tressival::asset_hash_key);
    const std::string asset_map = assets.empty() ? "tressival::AssetMap{" + key + ", {}, {}}"
                                                 : "tressival::AssetMap{" + key + ", asset_displacements, asset_entries}";
    out += "\ntressival::EmbeddedAssetTable " + qualified + "() noexcept {\n"
           "    return tressival::EmbeddedAssetTable(" + asset_map + ", {}, tressival::CspHashMap{" + key +
           ", {}, {}});\n}\n\n";
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        out += "} // namespace " + *scope + "\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: tressival_gen_asset_table <folder> <qualified function name> <output.cpp>\n";
        return 2;
    }
    try {
        const std::string source = generate(collect(argv[1]), argv[2]);
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << source;
        out.close();
        if (!out) {
            throw Failure{std::string("cannot write ") + argv[3]};
        }
    } catch (const Failure& failure) {
        std::cerr << "tressival_gen_asset_table: " << failure.message << "\n";
        return 1;
    } catch (const fs::filesystem_error& error) {
        std::cerr << "tressival_gen_asset_table: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
