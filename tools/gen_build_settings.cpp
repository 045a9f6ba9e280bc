// Writes the C++ source that defines the compiled-in build settings: the start page and the
// application identifier derived from its host.
//
//   tressival_gen_build_settings <start page> <output.cpp>
//
// A start page that does not parse is still compiled in as it stands: the program itself then fails
// its start-up as it must. Its identifier is derived from no host.
#include "context/config/application_identifier.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string cpp_string_literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <start page> <output.cpp>\n";
        return 2;
    }
    const std::string start_page = argv[1];
    const std::string identifier =
        tressival::application_identifier_for_host(tressival::host_of_url(start_page).value_or(""));

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Generated when the program is built. Do not edit.\n"
        << "#include \"context/config/build_settings.hpp\"\n\n"
        << "namespace tressival::build_settings {\n"
        << "extern const std::string_view start_page = " << cpp_string_literal(start_page) << ";\n"
        << "extern const std::string_view application_identifier = " << cpp_string_literal(identifier)
        << ";\n"
        << "} // namespace tressival::build_settings\n";
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
