#include "context/config/case_name.hpp"
#include "context/config/url.hpp"
#include "context/config/url_cases.hpp"

#include <gtest/gtest.h>

namespace tressival {
namespace {

using url_cases::InvalidUrl;
using url_cases::ValidUrl;

class ParseValidUrl : public testing::TestWithParam<ValidUrl> {};

TEST_P(ParseValidUrl, KeepsTheNormalisedTextAndItsParts) {
    const auto& c = GetParam();
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().debug_description();
    EXPECT_EQ(url->text(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);

    // The normalised text reads back as the same URL: nothing moves between its parts.
    const auto again = parse_url(url->text());
    ASSERT_TRUE(again.has_value()) << again.error().debug_description();
    EXPECT_TRUE(*again == *url) << again->text();
}

INSTANTIATE_TEST_SUITE_P(Urls, ParseValidUrl, testing::ValuesIn(url_cases::valid), CaseName());

class ParseInvalidUrl : public testing::TestWithParam<InvalidUrl> {};

TEST_P(ParseInvalidUrl, ReportsWhatIsWrong) {
    const auto& c = GetParam();
    const auto url = parse_url(c.input);
    ASSERT_FALSE(url.has_value()) << url->text();
    EXPECT_EQ(url.error().kind, c.kind);
    EXPECT_EQ(url.error().input, c.input);
    EXPECT_EQ(url.error().debug_description(), c.description);
}

INSTANTIATE_TEST_SUITE_P(Urls, ParseInvalidUrl, testing::ValuesIn(url_cases::invalid), CaseName());

} // namespace
} // namespace tressival
