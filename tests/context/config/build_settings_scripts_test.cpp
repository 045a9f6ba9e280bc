#include "context/config/build_settings.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace tressival {
namespace {

std::string fixture(const char* name) {
    std::ifstream in(std::string(TRESSIVAL_CONFIG_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// This build names a three-label host and three page scripts: the probe, one full of bytes that need
// escaping in a literal (quotes, backslashes, a tab, CR LF, UTF-8, a control byte, "??="), and an
// empty one.
TEST(ScriptedBuildSettings, CompileInTheStartPageItsIdentifierAndEveryScriptInOrder) {
    EXPECT_EQ(build_settings::start_page, "https://app.orlimo.com/tressival/");
    EXPECT_EQ(build_settings::application_identifier, "com.orlimo.app.tressival.win");

    ASSERT_EQ(build_settings::view_start_scripts.size(), 3u);
    EXPECT_EQ(build_settings::view_start_scripts[0], fixture("probe.js"));
    EXPECT_EQ(build_settings::view_start_scripts[1], fixture("escapes.js"));
    EXPECT_TRUE(build_settings::view_start_scripts[2].empty());
}

} // namespace
} // namespace tressival
