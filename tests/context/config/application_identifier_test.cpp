#include "context/config/application_identifier.hpp"

#include <gtest/gtest.h>

namespace tressival {
namespace {

struct IdentifierCase {
    const char* url;
    const char* identifier;
};

class ApplicationIdentifier : public testing::TestWithParam<IdentifierCase> {};

TEST_P(ApplicationIdentifier, ReversesTheHostLabelsAndAppendsTheProduct) {
    const auto host = host_of_url(GetParam().url);
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(application_identifier_for_host(*host), GetParam().identifier);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ApplicationIdentifier,
                         testing::Values(IdentifierCase{"https://orlimo.com/tressival/", "com.orlimo.tressival.win"},
                                         IdentifierCase{"https://app.orlimo.com/tressival/",
                                                        "com.orlimo.app.tressival.win"},
                                         IdentifierCase{"http://127.0.0.1:8080/tressival/",
                                                        "1.0.0.127.tressival.win"}));

TEST(HostOfUrl, NothingForTextThatIsNoAbsoluteUrl) {
    EXPECT_FALSE(host_of_url("index.html").has_value());
    EXPECT_FALSE(host_of_url("https://exa mple.com/").has_value());
}

} // namespace
} // namespace tressival
