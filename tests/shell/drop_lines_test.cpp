#include "shell/drop_lines.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace tressival::shell {
namespace {

using namespace std::chrono_literals;

// A sink that records what reaches it, and can be held shut as a stream nobody reads.
struct Stream {
    std::mutex mutex;
    std::condition_variable opened;
    bool shut = false;
    std::vector<std::string> texts;

    DropLines::Sink sink() {
        return [this](std::string_view text) {
            std::unique_lock lock(mutex);
            opened.wait(lock, [this] { return !shut; });
            texts.emplace_back(text);
        };
    }
    void open() {
        {
            std::lock_guard lock(mutex);
            shut = false;
        }
        opened.notify_all();
    }
    std::vector<std::string> written() {
        std::lock_guard lock(mutex);
        return texts;
    }
};

// The number of lines a written text stands for: one of its own, or the count it sums up.
std::size_t lines_in(const std::string& text) {
    static const std::regex count("truss: dropped ([0-9]+) more command requests without a line of their own\n");
    std::smatch match;
    return std::regex_match(text, match, count) ? std::stoul(match[1]) : 1;
}

TEST(DropLinesTest, WritesTheFirstLineOfAnIntervalAndCountsTheRest) {
    Stream stream;
    DropLines lines(stream.sink(), 1s);
    for (int i = 0; i < 50; ++i) {
        lines.add("line " + std::to_string(i));
    }
    ASSERT_TRUE(lines.flush_for(10s));
    const auto written = stream.written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "line 0\n");
    EXPECT_EQ(written[1], "truss: dropped 49 more command requests without a line of their own\n");
}

TEST(DropLinesTest, AStreamThatTakesNothingHoldsUpNoCallerAndLosesNoCount) {
    Stream stream;
    stream.shut = true;
    DropLines lines(stream.sink(), 1ms);
    // Many intervals pass while the stream takes nothing: the queue fills, and what finds it full is
    // counted. None of these calls may wait for the stream.
    const std::size_t added = 200'000;
    for (std::size_t i = 0; i < added; ++i) {
        lines.add("line");
    }
    EXPECT_FALSE(lines.flush_for(20ms));
    stream.open();
    ASSERT_TRUE(lines.flush_for(10s));
    std::size_t accounted = 0;
    for (const std::string& text : stream.written()) {
        accounted += lines_in(text);
    }
    EXPECT_EQ(accounted, added);
    EXPECT_LE(stream.written().size(), DropLines::max_queued + 2);
}

} // namespace
} // namespace tressival::shell
