#include "context/icon/default_window_icon.hpp"

namespace tressival {
namespace {

constexpr std::uint32_t icon_side = 16;

// Decoded from the committed icon file when the program is built.
constexpr std::uint8_t pixels[] = {
#include "default_window_icon_pixels.inc"
};

static_assert(sizeof pixels == icon_side * icon_side * 4, "the default window icon is 16 by 16 RGBA pixels");

} // namespace

DefaultWindowIcon default_window_icon() { return DefaultWindowIcon{pixels, icon_side, icon_side}; }

} // namespace tressival
