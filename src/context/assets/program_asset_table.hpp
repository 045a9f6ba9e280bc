#pragma once

#include "context/assets/embedded_asset_table.hpp"

namespace tressival {

// The program's own table, made from the constant data that the table generator wrote from dist/
// when the program was built. It allocates nothing and cannot fail.
EmbeddedAssetTable program_asset_table() noexcept;

} // namespace tressival
