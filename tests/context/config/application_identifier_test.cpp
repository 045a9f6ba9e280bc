#include "context/config/application_identifier.hpp"
#include "context/config/case_name.hpp"

#include <gtest/gtest.h>

namespace tressival {
namespace {

struct IdentifierCase {
    const char* name;
    const char* url;
    const char* identifier;
};

class ApplicationIdentifier : public testing::TestWithParam<IdentifierCase> {};

TEST_P(ApplicationIdentifier, ReversesTheHostLabelsAndAppendsTheProduct) {
    const auto host = host_of_url(GetParam().url);
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(application_identifier_for_host(*host), GetParam().identifier);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ApplicationIdentifier,
    testing::Values(
        IdentifierCase{"TwoLabels", "https://orlimo.com/tressival/", "com.orlimo.tressival.win"},
        IdentifierCase{"ThreeLabels", "https://app.orlimo.com/tressival/", "com.orlimo.app.tressival.win"},
        // The host is read as the program reads it, so the profile folder cannot differ by case.
        IdentifierCase{"HostInCapitals", "https://App.Orlimo.COM/tressival/", "com.orlimo.app.tressival.win"},
        IdentifierCase{"AddressAndPort", "http://127.0.0.1:8080/tressival/", "1.0.0.127.tressival.win"}),
    CaseName());

TEST(HostOfUrl, NothingForTextThatIsNoAbsoluteUrlWithAHost) {
    EXPECT_FALSE(host_of_url("index.html").has_value());
    EXPECT_FALSE(host_of_url("https://exa mple.com/").has_value());
    EXPECT_FALSE(host_of_url("data:text/html,hello").has_value());
    // Removed dot segments never turn the start of a path into a host.
    EXPECT_FALSE(host_of_url("https:/.//evil.example/x").has_value());
    EXPECT_FALSE(host_of_url("http:/a/..//evil.example/").has_value());
}

} // namespace
} // namespace tressival
