#pragma once

#include "context/config/window_definition.hpp"
#include "runtime/result.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tressival {

// Why a window definition could not be read: the setting it concerns (its key; a key that names no
// setting as it was given; empty for the definition as a whole), where it stood in a list form, and
// what was expected instead. The description quotes every text of the input and cuts long ones at a
// character boundary.
struct SchemaError {
    std::string setting;
    std::optional<std::size_t> list_position; // 1-based
    std::string message;

    std::string debug_description() const;
};

// Reads a window definition from the schema's JSON: an object whose keys are the settings' keys or
// their aliases, or a list of 50 to 61 values in declaration order. Absent settings take the schema's
// defaults; optional settings accept null as unset. Keys that name no setting, and a setting given
// both under its key and under an alias, are rejected. Either the whole definition is read, or nothing.
Result<WindowDefinition, SchemaError> read_window_definition(const nlohmann::json& value);

} // namespace tressival
