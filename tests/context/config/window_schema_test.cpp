/*
 * Drives read_window_definition with JSON definitions and checks three things. Valid inputs, given
 * as an object of keys and aliases or as a positional list of 50 to 61 values, must give exactly
 * the default WindowDefinition with the stated settings changed. Invalid inputs must fail with the
 * canonical setting name and a known phrase in the description. Descriptions must quote outside
 * text, escape control bytes and cut long texts at 60 bytes without splitting a UTF-8 sequence.
 * Each suite is value-parameterised, with CaseName() supplying the instance names.
 */
#include "context/config/case_name.hpp"
#include "context/config/window_schema.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace tressival {
namespace {

using nlohmann::json;

// Shortcut for building expected URL values; it is used only on texts the cases expect to parse,
// so it calls value() without checking the result.
Url url(const char* text) {
    return parse_url(text).value();
}

// The 50 values through `backgroundColor`, each as an absent key would leave it.
json shortest_default_list() {
    // Positions follow the list form: index 8 and 9 are width and height (800 and 600), and index
    // 49 is backgroundColor, the last value the list must hold. The ListOfSixtyOne and
    // ListWithABadValue cases rely on those indices.
    return json::parse(R"([
        "main", true, "index.html", null, true, false, null, null, 800, 600,
        null, null, null, null, null, true, true, true, true, "Truss",
        false, true, true, false, false, true, true, false, false, false,
        false, false, null, null, "visible", null, false, false, null, null,
        true, null, false, null, null, false, false, false, null, null])");
}

// Pads with nulls or truncates so the list holds exactly `length` values: list_of(49) drops the
// backgroundColor value, and list_of(62) appends 12 nulls after the 50 defaults.
json list_of(std::size_t length) {
    json list = shortest_default_list();
    while (list.size() < length) {
        list.push_back(nullptr);
    }
    // After padding, min(length, size) equals size when length is at least 50, so the erase
    // removes nothing; below 50 it cuts the tail. The cast gives the signed offset that iterator
    // arithmetic needs.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(std::min(length, list.size())), list.end());
    return list;
}

// Each case reads a definition and compares it whole with the defaults as `change` alters them, so a
// reader that touches a setting it was not given fails too.
struct ValidCase {
    // Test instance name.
    const char* name;
    json input;
    // Applied to a default-constructed WindowDefinition to build the expected result, so each case
    // lists only the fields its input should alter.
    std::function<void(WindowDefinition&)> change;
};

class ReadValidDefinition : public testing::TestWithParam<ValidCase> {};

// ASSERT_TRUE streams the error description only when it fails, so read.error() is reached only
// when there is an error to read.
TEST_P(ReadValidDefinition, YieldsTheDefaultsWithTheGivenSettings) {
    const auto& c = GetParam();
    const auto read = read_window_definition(c.input);
    ASSERT_TRUE(read.has_value()) << read.error().debug_description();
    // A default-constructed definition holds the defaults that absent keys must leave in place.
    WindowDefinition expected;
    c.change(expected);
    // Compares the whole struct at once, so a stray change to any field the input did not name
    // fails the case.
    EXPECT_TRUE(*read == expected);
}

// Expectation for inputs that must yield exactly the defaults, such as an empty object, explicit
// nulls or a full list of default values.
const auto unchanged = [](WindowDefinition&) {};

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadValidDefinition,
    testing::Values(
        ValidCase{"EmptyObject", json::object(), unchanged},
        ValidCase{
            "MainWindow",
            json::parse(R"({"label": "main", "url": "https://orlimo.com/tressival/", "title": "Tressival",
                                 "width": 1180, "height": 820})"),
            [](WindowDefinition& w) {
                // An https text that parses as an absolute URL becomes an ExternalUrl, while a
                // relative or unparseable text becomes an ApplicationPath (see the cases below).
                w.url = ExternalUrl{url("https://orlimo.com/tressival/")};
                w.title = "Tressival";
                w.width = 1180;
                w.height = 820;
            }},
        // The three roads of a start location.
        ValidCase{"UrlRelativeTextIsAnApplicationPath", json{{"url", "pages/about.html"}},
                  [](WindowDefinition& w) { w.url = ApplicationPath{"pages/about.html"}; }},
        ValidCase{"UrlHttpIsExternal", json{{"url", "http://127.0.0.1:8080/"}},
                  [](WindowDefinition& w) { w.url = ExternalUrl{url("http://127.0.0.1:8080/")}; }},
        ValidCase{"UrlOtherSchemeIsCustom", json{{"url", "truss://localhost/index.html"}},
                  [](WindowDefinition& w) { w.url = CustomSchemeUrl{url("truss://localhost/index.html")}; }},
        ValidCase{"UrlThatFailsToParseIsAnApplicationPath", json{{"url", "https://exa mple.com/"}},
                  [](WindowDefinition& w) { w.url = ApplicationPath{"https://exa mple.com/"}; }},
        // Aliases, the snake-case one among them.
        ValidCase{"KebabAliases",
                  json{{"min-width", 400},
                       {"always-on-top", true},
                       {"user-agent", "probe"},
                       {"scroll-bar-style", "fluentOverlay"}},
                  [](WindowDefinition& w) {
                      // Each kebab-case key fills the same field as its camel-case form; the text
                      // "fluentOverlay" maps to ScrollBarStyle::fluent_overlay.
                      w.min_width = 400;
                      w.always_on_top = true;
                      w.user_agent = "probe";
                      w.scroll_bar_style = ScrollBarStyle::fluent_overlay;
                  }},
        ValidCase{"SnakeAlias", json{{"disable_input_accessory_view", true}},
                  [](WindowDefinition& w) { w.disable_input_accessory_view = true; }},
        // Explicit null leaves an optional setting unset, whatever its type.
        ValidCase{"NullsForOptionalSettings",
                  json{{"x", nullptr},
                       {"theme", nullptr},
                       {"preventOverflow", nullptr},
                       {"windowEffects", nullptr},
                       {"proxyUrl", nullptr},
                       {"devtools", nullptr},
                       {"background-color", nullptr},
                       {"dataStoreIdentifier", nullptr},
                       {"activityName", nullptr}},
                  unchanged},
        ValidCase{"NumbersMayHaveFractions", json{{"width", 1180.5}, {"x", -20}},
                  [](WindowDefinition& w) {
                      // Width keeps its fraction rather than being rounded, and a negative x is
                      // accepted as a position.
                      w.width = 1180.5;
                      w.x = -20;
                  }},
        // theme and titleBarStyle are lower-cased; an unknown text gives the first choice.
        ValidCase{"ThemeDarkInCapitals", json{{"theme", "DARK"}},
                  [](WindowDefinition& w) { w.theme = Theme::dark; }},
        ValidCase{"ThemeOtherTextIsLight", json{{"theme", "sepia"}},
                  [](WindowDefinition& w) { w.theme = Theme::light; }},
        ValidCase{"TitleBarStyleMixedCase", json{{"title-bar-style", "Overlay"}},
                  [](WindowDefinition& w) { w.title_bar_style = TitleBarStyle::overlay; }},
        ValidCase{"TitleBarStyleOtherTextIsVisible", json{{"titleBarStyle", "hidden"}}, unchanged},
        // The three forms of a colour.
        ValidCase{"ColourHexWithHash", json{{"backgroundColor", "#1e1E2e"}},
                  [](WindowDefinition& w) {
                      // Hex digits may mix cases: "#1e1E2e" gives channels 0x1e, 0x1e and 0x2e.
                      // Six digits carry no alpha, so alpha is 255.
                      w.background_color = Color{0x1e, 0x1e, 0x2e, 255};
                  }},
        ValidCase{"ColourHexWithAlphaWithoutHash", json{{"backgroundColor", "ff000080"}},
                  [](WindowDefinition& w) {
                      // Eight digits carry alpha last and the hash is optional: ff 00 00 80 gives
                      // 255, 0, 0, 128.
                      w.background_color = Color{255, 0, 0, 0x80};
                  }},
        ValidCase{"ColourShortHex", json{{"backgroundColor", "#f80"}},
                  [](WindowDefinition& w) {
                      // Three digits each stand doubled: f, 8 and 0 give 0xff, 0x88 and 0x00, with
                      // alpha 255.
                      w.background_color = Color{0xff, 0x88, 0x00, 255};
                  }},
        ValidCase{"ColourListOfThree", json{{"backgroundColor", {10, 20, 30}}},
                  [](WindowDefinition& w) {
                      // A list of three values takes opaque alpha 255.
                      w.background_color = Color{10, 20, 30, 255};
                  }},
        ValidCase{"ColourListOfFour", json{{"backgroundColor", {10, 20, 30, 0}}},
                  [](WindowDefinition& w) {
                      // A fourth list value is alpha, and 0 is kept rather than replaced by 255.
                      w.background_color = Color{10, 20, 30, 0};
                  }},
        ValidCase{"ColourObject",
                  json{{"backgroundColor", {{"red", 1}, {"green", 2}, {"blue", 3}, {"alpha", 4}}}},
                  [](WindowDefinition& w) {
                      // The object form needs all four named fields; ColourObjectWithoutAlpha
                      // shows alpha is not optional there.
                      w.background_color = Color{1, 2, 3, 4};
                  }},
        ValidCase{"WindowEffectsInFull",
                  json::parse(R"({"windowEffects": {"effects": ["mica", "fullScreenUI"], "state": "active",
                                                    "radius": 8, "color": [0, 0, 0, 128]}})"),
                  [](WindowDefinition& w) {
                      // Effect names keep their given order, the whole-number radius 8 becomes
                      // 8.0, and the colour field accepts the same list form as backgroundColor.
                      w.window_effects = WindowEffects{{WindowEffect::mica, WindowEffect::full_screen_ui},
                                                       WindowEffectState::active,
                                                       8.0,
                                                       Color{0, 0, 0, 128}};
                  }},
        ValidCase{"WindowEffectsOnlyNames",
                  json::parse(R"({"window-effects": {"effects": [], "state": null}})"),
                  [](WindowDefinition& w) { w.window_effects = WindowEffects{}; }},
        ValidCase{"PreventOverflowSwitch", json{{"preventOverflow", true}},
                  [](WindowDefinition& w) { w.prevent_overflow = PreventOverflow{true}; }},
        ValidCase{"PreventOverflowMargin",
                  json::parse(R"({"prevent-overflow": {"width": 10, "height": 4294967295}})"),
                  [](WindowDefinition& w) {
                      // 4294967295 is the largest 32-bit unsigned value and is accepted;
                      // MarginBeyond32Bits shows that one more is rejected.
                      w.prevent_overflow = PreventOverflowMargin{10, 4294967295u};
                  }},
        ValidCase{
            "OtherValueTypes",
            json::parse(R"({"trafficLightPosition": {"x": 1.5, "y": 2}, "proxyUrl": "http://127.0.0.1:3128",
                                 "backgroundThrottling": "suspend", "dataDirectory": "profiles/a",
                                 "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})"),
            [](WindowDefinition& w) {
                // y given as the whole number 2 is read as a number like the fractional x.
                w.traffic_light_position = Position{1.5, 2};
                w.proxy_url = url("http://127.0.0.1:3128");
                w.background_throttling = BackgroundThrottling::suspend;
                w.data_directory = "profiles/a";
                // Exactly 16 whole numbers are needed, each fitting a byte, so 255 is the top
                // accepted value.
                w.data_store_identifier =
                    std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
            }},
        // The list form: 50 values suffice, the rest take their defaults; all 61 may be given.
        ValidCase{"ListOfFifty", shortest_default_list(), unchanged},
        ValidCase{"ListOfSixtyOne",
                  [] {
                      // Starts from the 50 defaults and alters index 8 (width) and index 49
                      // (backgroundColor) before appending the 11 values for indices 50 to 60.
                      json list = shortest_default_list();
                      list[8] = 1180;
                      // Six-digit black gives Color{0, 0, 0, 255}.
                      list[49] = "#000000";
                      for (json tail : json::parse(R"([null, true, false, false, "d", null, "fluentOverlay",
                                                       null, null, "scene", false])")) {
                          list.push_back(tail);
                      }
                      return list;
                  }(),
                  [](WindowDefinition& w) {
                      // Tail values equal to their defaults leave their fields untouched, so only
                      // the fields below differ from a default definition.
                      w.width = 1180;
                      w.background_color = Color{0, 0, 0, 255};
                      w.javascript_disabled = true;
                      w.allow_link_preview = false;
                      w.data_directory = "d";
                      w.scroll_bar_style = ScrollBarStyle::fluent_overlay;
                      w.requested_by_scene_identifier = "scene";
                      w.general_autofill_enabled = false;
                  }}),
    CaseName());

// Each case names the setting the error must name and a part of what its description must say.
struct InvalidCase {
    // Test instance name.
    const char* name;
    json input;
    // Canonical setting name the error must carry, or empty when the fault lies in the definition
    // as a whole, such as a non-object or a list of the wrong length.
    const char* setting;
    // A substring the description must contain, not the full text.
    const char* says;
};

class ReadInvalidDefinition : public testing::TestWithParam<InvalidCase> {};

// Checks the setting exactly and the description only by substring, so a case can pin just the
// phrase that matters.
TEST_P(ReadInvalidDefinition, IsRejectedNamingTheSetting) {
    const auto& c = GetParam();
    const auto read = read_window_definition(c.input);
    // Dumps the input on failure, since an accepted input has no error to show.
    ASSERT_FALSE(read.has_value()) << "read " << c.input.dump();
    // The canonical name is expected even when an alias was given: input "background-throttling"
    // reports "backgroundThrottling", and a key given with its alias reports "minWidth".
    EXPECT_EQ(read.error().setting, c.setting);
    EXPECT_NE(read.error().debug_description().find(c.says), std::string::npos)
        << read.error().debug_description();
}

// Null is rejected for settings that need a value (width, url, titleBarStyle) while
// NullsForOptionalSettings accepts it for optional ones. Enumerated settings other than theme and
// titleBarStyle match exactly, so "Suspend" and "FluentOverlay" fail. Positions in messages count
// from 1: the third colour channel is "value 3". An unknown key reports the key itself as the
// setting.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReadInvalidDefinition,
    testing::Values(
        InvalidCase{"NumberForTheWhole", json(42), "",
                    "window definition: expected a window definition (an object or "
                    "a list of values), found the number 42"},
        InvalidCase{"NullForTheWhole", json(nullptr), "", "found null"},
        InvalidCase{"UnknownKey", json{{"widht", 800}}, "widht",
                    "window key \"widht\": neither a window setting nor an alias of one"},
        InvalidCase{"KeyAndAliasBoth", json{{"minWidth", 1}, {"min-width", 2}}, "minWidth",
                    "given twice, as `min-width` and as `minWidth`"},
        InvalidCase{"TextForANumber", json{{"width", "wide"}}, "width",
                    "window setting `width`: expected a number, found the text \"wide\""},
        InvalidCase{"TextForABoolean", json{{"resizable", "yes"}}, "resizable", "expected a boolean"},
        InvalidCase{"NumberForAText", json{{"label", 5}}, "label", "expected a text, found the number 5"},
        InvalidCase{"NullForARequiredSetting", json{{"width", nullptr}}, "width",
                    "expected a number, found null"},
        InvalidCase{"NullUrl", json{{"url", nullptr}}, "url", "expected a start location"},
        InvalidCase{"ListForUrl", json::parse(R"({"url": ["a"]})"), "url", "found a list of 1 value"},
        InvalidCase{"NullTitleBarStyle", json{{"titleBarStyle", nullptr}}, "titleBarStyle", "found null"},
        InvalidCase{"NumberForTheme", json{{"theme", 1}}, "theme", "expected a theme"},
        InvalidCase{"ScrollBarStyleIsExact", json{{"scrollBarStyle", "FluentOverlay"}}, "scrollBarStyle",
                    "expected one of \"default\" or \"fluentOverlay\", found the text \"FluentOverlay\""},
        InvalidCase{"BackgroundThrottlingIsExact", json{{"background-throttling", "Suspend"}},
                    "backgroundThrottling", "expected one of \"disabled\", \"suspend\" or \"throttle\""},
        InvalidCase{"ProxyUrlNotAUrl", json{{"proxyUrl", "not a url"}}, "proxyUrl",
                    "expected an absolute URL"},
        InvalidCase{"ColourFiveDigits", json{{"backgroundColor", "#12345"}}, "backgroundColor",
                    "expected a colour"},
        InvalidCase{"ColourNotHex", json{{"backgroundColor", "#ggg"}}, "backgroundColor",
                    "expected a colour"},
        InvalidCase{"ColourListOfTwo", json{{"backgroundColor", {1, 2}}}, "backgroundColor",
                    "found a list of 2 values"},
        InvalidCase{"ColourChannelTooLarge", json{{"backgroundColor", {1, 2, 256}}}, "backgroundColor",
                    "value 3: expected a whole number from 0 to 255, found the number 256"},
        InvalidCase{"ColourChannelFraction", json{{"backgroundColor", {1, 2, 3.5}}}, "backgroundColor",
                    "value 3"},
        InvalidCase{"ColourObjectWithoutAlpha",
                    json{{"backgroundColor", {{"red", 1}, {"green", 2}, {"blue", 3}}}}, "backgroundColor",
                    "missing field `alpha`"},
        InvalidCase{
            "ColourObjectUnknownField",
            json{{"backgroundColor", {{"red", 1}, {"green", 2}, {"blue", 3}, {"alpha", 4}, {"hue", 0}}}},
            "backgroundColor", "unknown field \"hue\", expected one of `red`, `green`, `blue`, `alpha`"},
        InvalidCase{"EffectUnknownName", json::parse(R"({"windowEffects": {"effects": ["mica", "glass"]}})"),
                    "windowEffects", "effects, value 2: expected one of \"appearanceBased\""},
        InvalidCase{"EffectsMissing", json::parse(R"({"windowEffects": {"state": "active"}})"),
                    "windowEffects", "missing field `effects`"},
        InvalidCase{"EffectsNotAList", json::parse(R"({"windowEffects": {"effects": "mica"}})"),
                    "windowEffects", "effects: expected a list of effect names"},
        InvalidCase{"EffectStateUnknown", json::parse(R"({"windowEffects": {"effects": [], "state": "on"}})"),
                    "windowEffects", "state: expected one of"},
        InvalidCase{"MarginNegative", json::parse(R"({"preventOverflow": {"width": -1, "height": 0}})"),
                    "preventOverflow", "width: expected a whole number"},
        InvalidCase{"MarginBeyond32Bits",
                    json::parse(R"({"preventOverflow": {"width": 1, "height": 4294967296}})"),
                    "preventOverflow", "height: expected a whole number"},
        InvalidCase{"PreventOverflowText", json{{"preventOverflow", "yes"}}, "preventOverflow",
                    "expected a boolean or a margin"},
        InvalidCase{"PositionMissingY", json::parse(R"({"trafficLightPosition": {"x": 1}})"),
                    "trafficLightPosition", "missing field `y`"},
        InvalidCase{"DataStoreIdentifierFifteenBytes",
                    json{{"dataStoreIdentifier", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}},
                    "dataStoreIdentifier", "expected a list of 16 whole numbers"},
        InvalidCase{"ListOfFortyNine", list_of(49), "",
                    "holds 50 to 61 values (at least through `backgroundColor`), "
                    "found 49"},
        InvalidCase{"ListOfSixtyTwo", list_of(62), "", "found 62"},
        InvalidCase{"ListWithABadValue",
                    [] {
                        // Index 8 is width, so the message names `width` and reports it as value
                        // 9, counting the list from 1.
                        json list = shortest_default_list();
                        list[8] = "wide";
                        return list;
                    }(),
                    "width", "window setting `width` (value 9 of the list): expected a number"}),
    CaseName());

// Error texts hold outside input only quoted, and cut long texts without splitting a character: the
// description of an error over valid JSON is valid UTF-8 and fits on one line.
struct ErrorTextCase {
    // Test instance name.
    const char* name;
    std::string input; // the definition, as JSON text
    // The whole expected description, compared exactly.
    std::string description;
};

class SchemaErrorText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(SchemaErrorText, QuotesAndCutsOutsideInput) {
    const auto& c = GetParam();
    const auto read = read_window_definition(json::parse(c.input));
    ASSERT_FALSE(read.has_value());
    const std::string description = read.error().debug_description();
    EXPECT_EQ(description, c.description);
    // nlohmann::json throws when dumping a string that is not valid UTF-8, so a clean dump shows
    // that no multi-byte sequence was split.
    EXPECT_NO_THROW((void)json(description).dump()) << "the description is not valid UTF-8";
}

// The cut limit is 60 bytes: 59 or 58 filler bytes place a multi-byte sequence so that it
// straddles the limit or ends right on it.
const std::string a59(59, 'a');
const std::string a58(58, 'a');
// Shared prefix and suffix, so each expected description differs only in the quoted text.
const std::string number_found = "window setting `width`: expected a number, found the text ";
const std::string unknown_key = ": neither a window setting nor an alias of one";

// "a59 + b" is exactly 60 bytes and stays whole without "...". 59 + 2 = 61 and 58 + 4 = 62 cross
// the limit, so the sequence is dropped. 58 + 2 = 60 keeps the two-byte sequence, and the
// following z is cut. Newline and ESC become \x0a and \x1b and a quote becomes \". A million-byte
// key is reduced to 60 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, SchemaErrorText,
    testing::Values(
        ErrorTextCase{"SixtyBytesStayWhole", R"({"width": ")" + a59 + "b" + R"("})",
                      number_found + "\"" + a59 + "b\""},
        // 59 bytes, then a two-byte character across the 60-byte limit: the cut comes before it.
        ErrorTextCase{"TwoByteCharacterAcrossTheCut", R"({"width": ")" + a59 + "\xc3\xa9z" + R"("})",
                      number_found + "\"" + a59 + "\"..."},
        // 58 bytes, then a four-byte character that would end at byte 62.
        ErrorTextCase{"FourByteCharacterAcrossTheCut", R"({"width": ")" + a58 + "\xf0\x9f\x98\x80" + R"("})",
                      number_found + "\"" + a58 + "\"..."},
        ErrorTextCase{"CharacterEndingAtTheCutStays", R"({"width": ")" + a58 + "\xc3\xa9z" + R"("})",
                      number_found + "\"" + a58 + "\xc3\xa9" + "\"..."},
        ErrorTextCase{"UnknownKeyWithControlBytesAndQuotes", R"({"a\n\u001b[31m\"b": 1})",
                      "window key \"a\\x0a\\x1b[31m\\\"b\"" + unknown_key},
        ErrorTextCase{"LongUnknownKeyIsCut", R"({")" + std::string(1000000, 'k') + R"(": 1})",
                      "window key \"" + std::string(60, 'k') + "\"..." + unknown_key},
        ErrorTextCase{"UnknownKeyCutBeforeACharacter", R"({")" + a59 + "\xc3\xa9" + R"(": 1})",
                      "window key \"" + a59 + "\"..." + unknown_key},
        ErrorTextCase{"UnknownFieldIsQuotedAndCut",
                      R"({"trafficLightPosition": {"x": 1, "y": 2, ")" + a59 + "\xc3\xa9\\t" + R"(": 3}})",
                      "window setting `trafficLightPosition`: unknown field \"" + a59 +
                          "\"..., expected one of `x`, `y`"},
        ErrorTextCase{"UnknownFieldWithAnEscape", R"({"backgroundColor": {"h\u0007ue": 0}})",
                      "window setting `backgroundColor`: unknown field \"h\\x07ue\", expected one of "
                      "`red`, `green`, `blue`, `alpha`"}),
    CaseName());

} // namespace
} // namespace tressival
