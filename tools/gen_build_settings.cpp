// Writes the C++ source that defines the compiled-in build settings: the start page, the application
// identifier derived from its host, and the texts of the page scripts that a test build places into
// every document (none for the shipped program).
//
//   tressival_gen_build_settings <start page> <output.cpp> [<page script file>...]
//
// A start page that does not parse is still compiled in as it stands: the program itself then fails
// its start-up as it must. Its identifier is derived from no host.
#include "context/config/application_identifier.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A string literal with every byte escaped that is not plain printable ASCII. Octal escapes are always
// three digits long, so a digit that follows one is never taken into it; "?" is escaped so that no
// two of them start a trigraph. A long text is split after
// each line break into adjacent literals, which the compiler joins.
std::string cpp_string_literal(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\' || c == '?') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out.append(i + 1 < text.size() ? "\\n\"\n    \"" : "\\n");
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out.append(buf);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(text).str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <start page> <output.cpp> [<page script file>...]\n";
        return 2;
    }
    const std::string start_page = argv[1];
    const std::string identifier =
        tressival::application_identifier_for_host(tressival::host_of_url(start_page).value_or(""));

    std::vector<std::string> scripts;
    for (int i = 3; i < argc; ++i) {
        auto text = read_file(argv[i]);
        if (!text) {
            std::cerr << "cannot read the page script " << argv[i] << "\n";
            return 1;
        }
        scripts.push_back(std::move(*text));
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Generated when the program is built. Do not edit.\n"
        << "#include \"context/config/build_settings.hpp\"\n\n"
        << "namespace tressival::build_settings {\n"
        << "extern const std::string_view start_page = " << cpp_string_literal(start_page) << ";\n"
        << "extern const std::string_view application_identifier = " << cpp_string_literal(identifier)
        << ";\n";
    if (scripts.empty()) {
        out << "extern const std::span<const std::string_view> view_start_scripts{};\n";
    } else {
        // The length is given with each text, so a script may hold any byte, a zero byte included.
        out << "namespace {\nconstexpr std::string_view view_start_script_texts[] = {\n";
        for (const auto& script : scripts) {
            out << "  std::string_view{" << cpp_string_literal(script) << ", " << script.size() << "},\n";
        }
        out << "};\n} // namespace\n"
            << "extern const std::span<const std::string_view> "
               "view_start_scripts{view_start_script_texts};\n";
    }
    out << "} // namespace tressival::build_settings\n";
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
