// The window reader on any JSON text: it reads a definition or says why not, and its reasons are
// texts a report or a JSON answer can carry whatever the input held.
#include "context/config/window_schema.hpp"
#include "support/check.hpp"
#include "support/text_checks.hpp"
#include "support/utf8_oracle.hpp"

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
        return 0;
    }

    if (value.is_object()) {
        // A key that names no setting spoils a definition that was read well without it.
        value["notASetting"] = true;
        FUZZ_CHECK(!read_window_definition(value).has_value());
    }
    return 0;
}
