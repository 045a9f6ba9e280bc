/*
 * Turns a parsed JSON value into a WindowDefinition, either from an object keyed by setting names
 * and aliases or from a list whose positions follow a fixed table, and stops at the first problem.
 * Small readers each check one JSON shape and return a Read<T>, with failures carried as a
 * Mismatch that holds only the text. The template assign binds a reader to a WindowDefinition
 * member, and the settings table ties each key and its aliases to one such binding. read_object
 * and read_list walk that table and wrap any Mismatch into a SchemaError with the canonical key
 * and, for lists, the 1-based position. SchemaError::debug_description turns that into a single
 * line of text.
 */
#include "context/config/window_schema.hpp"

#include "context/config/path.hpp"
#include "context/config/quoted_text.hpp"
#include "runtime/hex_digit.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

namespace tressival {

using config_detail::quoted_excerpt;
using config_detail::quoted_text;
using nlohmann::json;

// Anything parse_url rejects is taken as a path inside the application; a parsed URL is external
// only for the exact schemes "http" and "https", and every other scheme becomes a CustomSchemeUrl.
StartLocation start_location_from_text(std::string_view text) {
    auto url = parse_url(text);
    if (!url) {
        return ApplicationPath{make_path(text)};
    }
    if (url->scheme() == "http" || url->scheme() == "https") {
        return ExternalUrl{std::move(*url)};
    }
    return CustomSchemeUrl{std::move(*url)};
}

namespace {

// What a value read inside one setting failed on; the setting's name is added by the caller.
struct Mismatch {
    // The text is complete apart from the setting; within() can prefix a location such as "x" or
    // "value 2".
    std::string message;
};

template <class T> using Read = Result<T, Mismatch>;

// Gives a short phrase for any JSON value, used after "found" in messages: for example [1, 2]
// gives "a list of 2 values" and a string gives "the text" plus a quoted excerpt, so long input is
// cut.
std::string describe(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        // dump() prints the number as JSON text, so 3 and 3.0 stay distinguishable in the message.
        return "the number " + value.dump();
    case json::value_t::string:
        return "the text " + quoted_excerpt(value.get_ref<const std::string&>());
    case json::value_t::array:
        return "a list of " + std::to_string(value.size()) + (value.size() == 1 ? " value" : " values");
    case json::value_t::object:
        return "an object";
    case json::value_t::binary:
        return "binary data";
    case json::value_t::discarded:
        // A discarded value leaves the switch and is reported as "nothing".
        break;
    }
    return "nothing";
}

// "expected <what>, found <value>", with the place inside the setting in front when there is one.
unexpected<Mismatch> expected(std::string_view what, const json& found, std::string_view where = {}) {
    // For example, where "x", what "a number" and found true give "x: expected a number, found
    // true".
    std::string message = where.empty() ? std::string() : std::string(where) + ": ";
    message += "expected " + std::string(what) + ", found " + describe(found);
    return unexpected(Mismatch{std::move(message)});
}

// Calls nest one level each, so a channel error inside a colour reads "color: value 2: expected
// ...".
unexpected<Mismatch> within(std::string_view where, Mismatch inner) {
    return unexpected(Mismatch{std::string(where) + ": " + inner.message});
}

// ---- plain values ------------------------------------------------------------------------------------

Read<bool> read_bool(const json& value) {
    if (!value.is_boolean()) {
        return expected("a boolean", value);
    }
    return value.get<bool>();
}

Read<double> read_number(const json& value) {
    if (!value.is_number()) {
        return expected("a number", value);
    }
    // Both integer and floating JSON numbers pass here and are converted to double.
    return value.get<double>();
}

Read<std::string> read_text(const json& value) {
    if (!value.is_string()) {
        return expected("a text", value);
    }
    return value.get<std::string>();
}

Read<std::filesystem::path> read_path(const json& value) {
    if (!value.is_string()) {
        return expected("a path (a text)", value);
    }
    // Any string is accepted; the conversion is left to make_path.
    return make_path(value.get_ref<const std::string&>());
}

Read<Url> read_url(const json& value) {
    if (!value.is_string()) {
        return expected("an absolute URL (a text)", value);
    }
    auto url = parse_url(value.get_ref<const std::string&>());
    if (!url) {
        // The URL's own description ends with its whole text; a reason shows outside input cut short.
        const UrlError& error = url.error();
        std::string reason = error.debug_description();
        // Taking off the length of the full quoted input leaves only the lead-in of the reason, so
        // the input then appears once, as an excerpt.
        reason.resize(reason.size() - quoted_text(error.input).size());
        return unexpected(Mismatch{"expected an absolute URL (" + reason + quoted_excerpt(error.input) + ")"});
    }
    // The parsed URL is moved out of the result rather than copied.
    return std::move(*url);
}

Read<StartLocation> read_start_location(const json& value) {
    if (!value.is_string()) {
        return expected("a start location (an absolute URL or a path inside the application, as a text)",
                        value);
    }
    // Any string is accepted here; which kind of location it is comes from
    // start_location_from_text.
    return start_location_from_text(value.get_ref<const std::string&>());
}

// An integer in [0, max]; floating-point numbers are not taken, even when they are whole.
template <class Unsigned> Read<Unsigned> read_unsigned(const json& value, std::string_view what) {
    // max bounds both branches; for std::uint8_t it is 255, so 256 or -1 fail and so does 3.0,
    // because a float matches neither integer test.
    constexpr auto max = std::numeric_limits<Unsigned>::max();
    // nlohmann::json stores a parsed non-negative integer as unsigned; the second branch covers
    // non-negative values held as signed integers.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max) {
        return static_cast<Unsigned>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        static_cast<std::uint64_t>(value.get<std::int64_t>()) <= max) {
        return static_cast<Unsigned>(value.get<std::int64_t>());
    }
    return expected(what, value);
}

// Only the bytes A to Z change; other bytes, including those of multi-byte UTF-8, pass through
// unchanged. The text is taken by value and the changed copy returned.
std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return text;
}

// A name from a fixed list, taken exactly as written.
template <class Enum, std::size_t N>
Read<Enum> read_name(const json& value, const std::array<std::pair<std::string_view, Enum>, N>& names,
                     std::string_view where = {}) {
    // Matching is case-sensitive; a non-string skips the loop and falls through to the error.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        for (const auto& [name, choice] : names) {
            if (text == name) {
                return choice;
            }
        }
    }
    // Names are joined with commas and " or " before the last, so three names read A, B or C in
    // table order.
    std::string what = "one of ";
    for (std::size_t i = 0; i < N; ++i) {
        what += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + quoted_text(names[i].first);
    }
    return expected(what, value, where);
}

// ---- objects -----------------------------------------------------------------------------------------

// Checks an object's keys against the fields it may have, and that every required field is there.
Read<void> check_fields(const json& object, std::initializer_list<std::string_view> allowed,
                        std::initializer_list<std::string_view> required, std::string_view what) {
    if (!object.is_object()) {
        return expected(what, object);
    }
    // Unknown keys are reported before missing ones; nlohmann::json keeps object keys sorted, so
    // the first unknown key in that order is the one named.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
            std::string fields;
            for (auto field : allowed) {
                // Builds the allowed list in backticks, for example "`x`, `y`".
                fields += (fields.empty() ? "`" : ", `") + std::string(field) + "`";
            }
            return unexpected(
                Mismatch{"unknown field " + quoted_excerpt(it.key()) + ", expected one of " + fields});
        }
    }
    for (auto field : required) {
        if (!object.contains(field)) {
            return unexpected(Mismatch{"missing field `" + std::string(field) + "` in " + std::string(what)});
        }
    }
    // An empty success: the caller may now use at() for every required field without it throwing.
    return {};
}

Read<Position> read_position(const json& value) {
    // check_fields has already rejected non-objects, extra keys and missing keys, so at() below
    // always finds both fields.
    if (auto checked = check_fields(value, {"x", "y"}, {"x", "y"}, "a position with `x` and `y`"); !checked) {
        return unexpected(std::move(checked.error()));
    }
    Position position;
    // Each pair holds a field name and a pointer to its member, so both fields share one read and
    // one error path, such as "y: expected a number, found null".
    for (auto [field, target] : {std::pair{"x", &position.x}, std::pair{"y", &position.y}}) {
        auto number = read_number(value.at(field));
        if (!number) {
            return within(field, std::move(number.error()));
        }
        *target = *number;
    }
    return position;
}

// A boolean switches the behaviour on or off; an object gives the margin, and both forms build the
// same PreventOverflow.
Read<PreventOverflow> read_prevent_overflow(const json& value) {
    if (value.is_boolean()) {
        return PreventOverflow{value.get<bool>()};
    }
    constexpr std::string_view what = "a boolean or a margin with `width` and `height`";
    if (!value.is_object()) {
        return expected(what, value);
    }
    if (auto checked = check_fields(value, {"width", "height"}, {"width", "height"}, what); !checked) {
        return unexpected(std::move(checked.error()));
    }
    PreventOverflowMargin margin;
    for (auto [field, target] : {std::pair{"width", &margin.width}, std::pair{"height", &margin.height}}) {
        // The range is that of std::uint32_t, which matches the upper bound written in the
        // message.
        auto number = read_unsigned<std::uint32_t>(value.at(field), "a whole number from 0 to 4294967295");
        if (!number) {
            return within(field, std::move(number.error()));
        }
        *target = *number;
    }
    return PreventOverflow{margin};
}

// ---- colours -----------------------------------------------------------------------------------------

constexpr std::string_view colour_forms =
    "a colour: a hexadecimal text (\"#rrggbb\", \"#rrggbbaa\", \"#rgb\" or \"#rgba\"), a list of three or "
    "four "
    "whole numbers from 0 to 255, or an object with `red`, `green`, `blue` and `alpha`";

using runtime::hex_digit;

// The caller has already checked that value is a string. The '#' is optional, so "f80" is taken
// the same as "#f80".
Read<Color> read_hex_colour(const json& value) {
    std::string_view digits = value.get_ref<const std::string&>();
    if (!digits.empty() && digits.front() == '#') {
        digits.remove_prefix(1);
    }
    const std::size_t n = digits.size();
    // After the '#' only 3, 4, 6 or 8 digits are valid, and hex_digit gives a negative value for
    // any other character.
    if ((n != 3 && n != 4 && n != 6 && n != 8) ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return hex_digit(c) >= 0; })) {
        return expected(colour_forms, value);
    }
    // Short forms repeat each digit: "#f80" is "#ff8800".
    const std::size_t width = n <= 4 ? 1 : 2;
    // Alpha starts at 255 so the 3- and 6-digit forms, which give no alpha, come out opaque.
    std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
    // n / width is the channel count: 3/1 and 6/2 give 3, while 4/1 and 8/2 give 4. For "#f80": f
    // gives 15*16+15=255, 8 gives 136 and 0 gives 0, which makes (255, 136, 0, 255).
    for (std::size_t i = 0; i < n / width; ++i) {
        const int high = hex_digit(digits[i * width]);
        const int low = width == 1 ? high : hex_digit(digits[i * width + 1]);
        // With digits 0 to 15 the sum is at most 15*16+15=255, so the cast never truncates.
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

// The JSON type picks the form: string for hex, array for a channel list, object for named
// channels, and anything else fails with the full list of forms.
Read<Color> read_colour(const json& value) {
    constexpr std::string_view channel = "a whole number from 0 to 255";
    if (value.is_string()) {
        return read_hex_colour(value);
    }
    if (value.is_array()) {
        if (value.size() != 3 && value.size() != 4) {
            return expected(colour_forms, value);
        }
        // As with hex, a three-value list leaves alpha at 255.
        std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto number = read_unsigned<std::uint8_t>(value[i], channel);
            if (!number) {
                // Positions in the message are 1-based: a fourth value of 300 gives "value 4:
                // expected a whole number from 0 to 255, found the number 300".
                return within("value " + std::to_string(i + 1), std::move(number.error()));
            }
            channels[i] = *number;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    if (value.is_object()) {
        // Unlike the list and hex forms, the object form requires `alpha` as well.
        if (auto checked = check_fields(value, {"red", "green", "blue", "alpha"},
                                        {"red", "green", "blue", "alpha"}, colour_forms);
            !checked) {
            return unexpected(std::move(checked.error()));
        }
        // Every channel of colour is assigned in the loop below before it is returned.
        Color colour;
        for (auto [field, target] : {std::pair{"red", &colour.red}, std::pair{"green", &colour.green},
                                     std::pair{"blue", &colour.blue}, std::pair{"alpha", &colour.alpha}}) {
            auto number = read_unsigned<std::uint8_t>(value.at(field), channel);
            if (!number) {
                return within(field, std::move(number.error()));
            }
            *target = *number;
        }
        return colour;
    }
    return expected(colour_forms, value);
}

// ---- named choices -----------------------------------------------------------------------------------

Read<Theme> read_theme(const json& value) {
    // Only "dark", in any ASCII case, gives Theme::dark; every other string, "blue" for example,
    // gives Theme::light.
    if (!value.is_string()) {
        return expected("a theme (a text: \"light\" or \"dark\")", value);
    }
    return ascii_lower(value.get<std::string>()) == "dark" ? Theme::dark : Theme::light;
}

Read<TitleBarStyle> read_title_bar_style(const json& value) {
    if (!value.is_string()) {
        return expected("a title-bar style (a text: \"visible\", \"transparent\" or \"overlay\")", value);
    }
    // Case-insensitive like read_theme; any string other than "transparent" or "overlay" falls
    // back to visible.
    const std::string style = ascii_lower(value.get<std::string>());
    if (style == "transparent") {
        return TitleBarStyle::transparent;
    }
    if (style == "overlay") {
        return TitleBarStyle::overlay;
    }
    return TitleBarStyle::visible;
}

// read_name matches these exactly, case included, and lists them in this order when none matches.
constexpr std::array<std::pair<std::string_view, BackgroundThrottling>, 3> throttling_names{{
    {"disabled", BackgroundThrottling::disabled},
    {"suspend", BackgroundThrottling::suspend},
    {"throttle", BackgroundThrottling::throttle},
}};

Read<BackgroundThrottling> read_background_throttling(const json& value) {
    return read_name(value, throttling_names);
}

constexpr std::array<std::pair<std::string_view, ScrollBarStyle>, 2> scroll_bar_names{{
    {"default", ScrollBarStyle::default_style},
    {"fluentOverlay", ScrollBarStyle::fluent_overlay},
}};

Read<ScrollBarStyle> read_scroll_bar_style(const json& value) {
    return read_name(value, scroll_bar_names);
}

// These names must match exactly; "mica" is accepted but "Mica" is rejected with all 27 names
// listed.
constexpr std::array<std::pair<std::string_view, WindowEffect>, 27> effect_names{{
    {"appearanceBased", WindowEffect::appearance_based},
    {"light", WindowEffect::light},
    {"dark", WindowEffect::dark},
    {"mediumLight", WindowEffect::medium_light},
    {"ultraDark", WindowEffect::ultra_dark},
    {"titlebar", WindowEffect::titlebar},
    {"selection", WindowEffect::selection},
    {"menu", WindowEffect::menu},
    {"popover", WindowEffect::popover},
    {"sidebar", WindowEffect::sidebar},
    {"headerView", WindowEffect::header_view},
    {"sheet", WindowEffect::sheet},
    {"windowBackground", WindowEffect::window_background},
    {"hudWindow", WindowEffect::hud_window},
    {"fullScreenUI", WindowEffect::full_screen_ui},
    {"tooltip", WindowEffect::tooltip},
    {"contentBackground", WindowEffect::content_background},
    {"underWindowBackground", WindowEffect::under_window_background},
    {"underPageBackground", WindowEffect::under_page_background},
    {"mica", WindowEffect::mica},
    {"micaDark", WindowEffect::mica_dark},
    {"micaLight", WindowEffect::mica_light},
    {"tabbed", WindowEffect::tabbed},
    {"tabbedDark", WindowEffect::tabbed_dark},
    {"tabbedLight", WindowEffect::tabbed_light},
    {"blur", WindowEffect::blur},
    {"acrylic", WindowEffect::acrylic},
}};

constexpr std::array<std::pair<std::string_view, WindowEffectState>, 3> effect_state_names{{
    {"followsWindowActiveState", WindowEffectState::follows_window_active_state},
    {"active", WindowEffectState::active},
    {"inactive", WindowEffectState::inactive},
}};

// Only `effects` is required; `state`, `radius` and `color` may be absent or null, and then the
// defaults of WindowEffects stay.
Read<WindowEffects> read_window_effects(const json& value) {
    if (auto checked =
            check_fields(value, {"effects", "state", "radius", "color"}, {"effects"},
                         "window effects (an object with `effects`, and optionally `state`, `radius` "
                         "and `color`)");
        !checked) {
        return unexpected(std::move(checked.error()));
    }
    WindowEffects effects;
    const json& names = value.at("effects");
    // The "effects" place comes first in the message, for example "effects: expected a list of
    // effect names, found an object".
    if (!names.is_array()) {
        return expected("a list of effect names", names, "effects");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The place names the 1-based entry, for example "effects, value 3: expected one of ...".
        auto effect = read_name(names[i], effect_names, "effects, value " + std::to_string(i + 1));
        if (!effect) {
            return unexpected(std::move(effect.error()));
        }
        effects.effects.push_back(*effect);
    }
    // Null is treated the same as an absent key, so the member keeps its default.
    if (auto state = value.find("state"); state != value.end() && !state->is_null()) {
        auto read = read_name(*state, effect_state_names, "state");
        if (!read) {
            return unexpected(std::move(read.error()));
        }
        effects.state = *read;
    }
    if (auto radius = value.find("radius"); radius != value.end() && !radius->is_null()) {
        auto read = read_number(*radius);
        if (!read) {
            return within("radius", std::move(read.error()));
        }
        effects.radius = *read;
    }
    if (auto colour = value.find("color"); colour != value.end() && !colour->is_null()) {
        auto read = read_colour(*colour);
        if (!read) {
            return within("color", std::move(read.error()));
        }
        effects.color = *read;
    }
    return effects;
}

// The list must have exactly 16 entries, each read as one byte in order.
Read<std::array<std::uint8_t, 16>> read_data_store_identifier(const json& value) {
    constexpr std::string_view what = "a list of 16 whole numbers from 0 to 255";
    if (!value.is_array() || value.size() != 16) {
        return expected(what, value);
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto byte = read_unsigned<std::uint8_t>(value[i], "a whole number from 0 to 255");
        if (!byte) {
            return within("value " + std::to_string(i + 1), std::move(byte.error()));
        }
        bytes[i] = *byte;
    }
    return bytes;
}

// ---- the settings ------------------------------------------------------------------------------------

template <class T> struct is_optional : std::false_type {};
// This matches only std::optional, which lets assign decide at compile time whether null means
// unset.
template <class T> struct is_optional<std::optional<T>> : std::true_type {};

// Reads one setting into its member; an optional setting takes null as unset.
template <auto Member, auto Reader> Read<void> assign(const json& value, WindowDefinition& window) {
    // Member is a pointer to a WindowDefinition member and Reader is one of the read_* functions
    // above, both fixed per table entry.
    auto& member = window.*Member;
    // For a non-optional member, null goes on to the reader, and each reader here rejects null
    // with "found null".
    if constexpr (is_optional<std::remove_reference_t<decltype(member)>>::value) {
        if (value.is_null()) {
            // Null sets the optional to unset explicitly and does not call the reader.
            member.reset();
            return {};
        }
    }
    auto read = Reader(value);
    if (!read) {
        return unexpected(std::move(read.error()));
    }
    // The member changes only after a successful read, and any failure returns before this line.
    member = std::move(*read);
    return {};
}

// One row of the schema: the canonical key, up to two alternative spellings (unused slots empty),
// and the assign instantiation that reads its value into a WindowDefinition.
struct Setting {
    std::string_view key;
    std::array<std::string_view, 2> aliases;
    Read<void> (*read)(const json&, WindowDefinition&);
};

using W = WindowDefinition;

// In declaration order: the list form gives the values in this order.
constexpr std::array<Setting, 61> settings{{
    {"label", {}, assign<&W::label, read_text>},
    {"create", {}, assign<&W::create, read_bool>},
    {"url", {}, assign<&W::url, read_start_location>},
    {"userAgent", {"user-agent"}, assign<&W::user_agent, read_text>},
    {"dragDropEnabled", {"drag-drop-enabled"}, assign<&W::drag_drop_enabled, read_bool>},
    {"center", {}, assign<&W::center, read_bool>},
    {"x", {}, assign<&W::x, read_number>},
    {"y", {}, assign<&W::y, read_number>},
    {"width", {}, assign<&W::width, read_number>},
    {"height", {}, assign<&W::height, read_number>},
    {"minWidth", {"min-width"}, assign<&W::min_width, read_number>},
    {"minHeight", {"min-height"}, assign<&W::min_height, read_number>},
    {"maxWidth", {"max-width"}, assign<&W::max_width, read_number>},
    {"maxHeight", {"max-height"}, assign<&W::max_height, read_number>},
    {"preventOverflow", {"prevent-overflow"}, assign<&W::prevent_overflow, read_prevent_overflow>},
    {"resizable", {}, assign<&W::resizable, read_bool>},
    {"maximizable", {}, assign<&W::maximizable, read_bool>},
    {"minimizable", {}, assign<&W::minimizable, read_bool>},
    {"closable", {}, assign<&W::closable, read_bool>},
    {"title", {}, assign<&W::title, read_text>},
    {"fullscreen", {}, assign<&W::fullscreen, read_bool>},
    {"focus", {}, assign<&W::focus, read_bool>},
    {"focusable", {}, assign<&W::focusable, read_bool>},
    {"transparent", {}, assign<&W::transparent, read_bool>},
    {"maximized", {}, assign<&W::maximized, read_bool>},
    {"visible", {}, assign<&W::visible, read_bool>},
    {"decorations", {}, assign<&W::decorations, read_bool>},
    {"alwaysOnBottom", {"always-on-bottom"}, assign<&W::always_on_bottom, read_bool>},
    {"alwaysOnTop", {"always-on-top"}, assign<&W::always_on_top, read_bool>},
    {"visibleOnAllWorkspaces",
     {"visible-on-all-workspaces"},
     assign<&W::visible_on_all_workspaces, read_bool>},
    {"contentProtected", {"content-protected"}, assign<&W::content_protected, read_bool>},
    {"skipTaskbar", {"skip-taskbar"}, assign<&W::skip_taskbar, read_bool>},
    {"windowClassname", {}, assign<&W::window_classname, read_text>},
    {"theme", {}, assign<&W::theme, read_theme>},
    {"titleBarStyle", {"title-bar-style"}, assign<&W::title_bar_style, read_title_bar_style>},
    {"trafficLightPosition", {"traffic-light-position"}, assign<&W::traffic_light_position, read_position>},
    {"hiddenTitle", {"hidden-title"}, assign<&W::hidden_title, read_bool>},
    {"acceptFirstMouse", {"accept-first-mouse"}, assign<&W::accept_first_mouse, read_bool>},
    {"tabbingIdentifier", {"tabbing-identifier"}, assign<&W::tabbing_identifier, read_text>},
    {"additionalBrowserArgs", {"additional-browser-args"}, assign<&W::additional_browser_args, read_text>},
    {"shadow", {}, assign<&W::shadow, read_bool>},
    {"windowEffects", {"window-effects"}, assign<&W::window_effects, read_window_effects>},
    {"incognito", {}, assign<&W::incognito, read_bool>},
    {"parent", {}, assign<&W::parent, read_text>},
    {"proxyUrl", {"proxy-url"}, assign<&W::proxy_url, read_url>},
    {"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, assign<&W::zoom_hotkeys_enabled, read_bool>},
    {"browserExtensionsEnabled",
     {"browser-extensions-enabled"},
     assign<&W::browser_extensions_enabled, read_bool>},
    {"useHttpsScheme", {"use-https-scheme"}, assign<&W::use_https_scheme, read_bool>},
    {"devtools", {}, assign<&W::devtools, read_bool>},
    {"backgroundColor", {"background-color"}, assign<&W::background_color, read_colour>},
    {"backgroundThrottling",
     {"background-throttling"},
     assign<&W::background_throttling, read_background_throttling>},
    {"javascriptDisabled", {"javascript-disabled"}, assign<&W::javascript_disabled, read_bool>},
    {"allowLinkPreview", {"allow-link-preview"}, assign<&W::allow_link_preview, read_bool>},
    {"disableInputAccessoryView",
     {"disable-input-accessory-view", "disable_input_accessory_view"},
     assign<&W::disable_input_accessory_view, read_bool>},
    {"dataDirectory", {"data-directory"}, assign<&W::data_directory, read_path>},
    {"dataStoreIdentifier",
     {"data-store-identifier"},
     assign<&W::data_store_identifier, read_data_store_identifier>},
    {"scrollBarStyle", {"scroll-bar-style"}, assign<&W::scroll_bar_style, read_scroll_bar_style>},
    {"activityName", {"activity-name"}, assign<&W::activity_name, read_text>},
    {"createdByActivityName", {"created-by-activity-name"}, assign<&W::created_by_activity_name, read_text>},
    {"requestedBySceneIdentifier",
     {"requested-by-scene-identifier"},
     assign<&W::requested_by_scene_identifier, read_text>},
    {"generalAutofillEnabled", {"general-autofill-enabled"}, assign<&W::general_autofill_enabled, read_bool>},
}};

// The list form must reach `backgroundColor`; the settings after it may be left off.
constexpr std::size_t shortest_list = 50;
// This ties shortest_list to the table: adding, removing or moving a setting before
// `backgroundColor` stops the build until the count is updated.
static_assert(settings[shortest_list - 1].key == "backgroundColor");

// A linear search that checks the key and then the non-empty aliases, returning the table index,
// which is also the position in the list form. For example, "min-width" gives 10, the index of
// minWidth.
std::optional<std::size_t> setting_named(std::string_view name) {
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const auto& s = settings[i];
        if (s.key == name || (!s.aliases[0].empty() && s.aliases[0] == name) ||
            (!s.aliases[1].empty() && s.aliases[1] == name)) {
            return i;
        }
    }
    return std::nullopt;
}

unexpected<SchemaError> schema_error(std::string setting, std::optional<std::size_t> position,
                                     std::string message) {
    return unexpected(SchemaError{std::move(setting), position, std::move(message)});
}

Result<WindowDefinition, SchemaError> read_object(const json& object) {
    WindowDefinition window;
    // Holds, for each setting, the spelling it was first given under; the pointers refer to the
    // key strings of object, which outlive this loop.
    std::array<const std::string*, settings.size()> given_as{};
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto index = setting_named(it.key());
        if (!index) {
            // The raw key is kept, so debug_description quotes it as input and does not present it
            // as a setting name.
            return schema_error(it.key(), std::nullopt, "neither a window setting nor an alias of one");
        }
        const Setting& setting = settings[*index];
        // A key and its alias count as one setting: given both "minWidth" and "min-width", the
        // second one met in sorted key order is rejected, and the message names both spellings.
        if (given_as[*index] != nullptr) {
            return schema_error(std::string(setting.key), std::nullopt,
                                "given twice, as `" + *given_as[*index] + "` and as `" + it.key() + "`");
        }
        given_as[*index] = &it.key();
        if (auto read = setting.read(it.value(), window); !read) {
            // The error carries the canonical key even when the value came in under an alias.
            return schema_error(std::string(setting.key), std::nullopt, std::move(read.error().message));
        }
    }
    return window;
}

Result<WindowDefinition, SchemaError> read_list(const json& list) {
    // A list needs 50 to 61 values; settings beyond the list's length keep their defaults.
    if (list.size() < shortest_list || list.size() > settings.size()) {
        return schema_error({}, std::nullopt,
                            "a window definition given as a list holds " + std::to_string(shortest_list) +
                                " to " + std::to_string(settings.size()) +
                                " values (at least through `backgroundColor`), found " +
                                std::to_string(list.size()));
    }
    WindowDefinition window;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Index i always feeds settings[i], so a list holds its values in table order; null skips
        // only optional settings.
        if (auto read = settings[i].read(list[i], window); !read) {
            // The reported position is 1-based, matching "value N of the list" in
            // debug_description.
            return schema_error(std::string(settings[i].key), i + 1, std::move(read.error().message));
        }
    }
    return window;
}

} // namespace

// Three lead-ins: an empty setting means the whole definition, a canonical key is shown in
// backticks, and any other key is quoted and cut. For example, {"width", 9, "expected a number,
// found true"} gives "window setting `width` (value 9 of the list): expected a number, found
// true".
std::string SchemaError::debug_description() const {
    // A setting's key is one of the schema's own names; any other key is outside input, quoted and cut.
    std::string out =
        setting.empty() ? std::string("window definition")
        : std::any_of(settings.begin(), settings.end(), [&](const Setting& s) { return s.key == setting; })
            ? "window setting `" + setting + "`"
            : "window key " + quoted_excerpt(setting);
    if (list_position) {
        out += " (value " + std::to_string(*list_position) + " of the list)";
    }
    return out + ": " + message;
}

// Only objects and arrays are definitions, and each form has its own reader.
Result<WindowDefinition, SchemaError> read_window_definition(const json& value) {
    if (value.is_object()) {
        return read_object(value);
    }
    if (value.is_array()) {
        return read_list(value);
    }
    // A string, for example, gives "... found the text" followed by an excerpt of it.
    return schema_error({}, std::nullopt,
                        "expected a window definition (an object or a list of values), found " +
                            describe(value));
}

} // namespace tressival
