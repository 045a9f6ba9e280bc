// The window reader on any JSON text: it reads a definition or says why not, and its reasons are
// texts a report or a JSON answer can carry whatever the input held: UTF-8, on one line, and short.
#include "context/config/window_schema.hpp"
#include "support/check.hpp"
#include "support/text_checks.hpp"
#include "support/utf8_oracle.hpp"

#include <string>
#include <vector>

namespace {

// Reasons quote at most this much of any one text of the input.
constexpr std::size_t quoted_limit = 60;

// Every key and text value of the input that is longer than a reason may quote.
void collect_long_texts(const nlohmann::json& value, std::vector<std::string>& out) {
    if (value.is_string() && value.get_ref<const std::string&>().size() > quoted_limit) {
        out.push_back(value.get<std::string>());
    }
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key.size() > quoted_limit) {
                out.push_back(key);
            }
            collect_long_texts(member, out);
        }
    } else if (value.is_array()) {
        for (const auto& member : value) {
            collect_long_texts(member, out);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace tressival;
    // The reader takes parsed JSON; text that is not JSON never reaches it.
    nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    const auto definition = read_window_definition(value);

    if (!definition) {
        // Every text of a parsed JSON value is UTF-8, so a reason built from them must be too.
        const std::string description = definition.error().debug_description();
        FUZZ_CHECK(!definition.error().message.empty());
        FUZZ_CHECK(fuzz::is_utf8(description));
        FUZZ_CHECK(fuzz::has_no_control_bytes(description));
        // A reason stays short whatever the input holds: no long key or text goes in whole.
        std::vector<std::string> long_texts;
        collect_long_texts(value, long_texts);
        for (const std::string& text : long_texts) {
            FUZZ_CHECK(description.find(text) == std::string::npos);
        }
        return 0;
    }

    if (value.is_object()) {
        // A key that names no setting spoils a definition that was read well without it.
        value["notASetting"] = true;
        FUZZ_CHECK(!read_window_definition(value).has_value());
    }
    return 0;
}
