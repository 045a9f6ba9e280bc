/*
 * Checks that ReloadPacing answers each crash with the wait before a reload may run, or with
 * nothing while a reload is already waiting, and learns of each reload through `reloaded`. Each
 * case replays its timeline of crashes and reloads against a fresh pacing with a five-second
 * interval, counted from a default time point, and compares every crash's answer with the expected
 * one.
 */
#include "shell/reload_pacing.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tressival::shell {
namespace {

using std::chrono::milliseconds;

// One step of a view's life: a crash (with what the pacing must answer) or a reload, at a time in
// milliseconds from the start.
struct Step {
    enum Kind { crash, reload } kind;
    int at_ms;
    std::optional<int> wait_ms = std::nullopt; // for a crash: the wait expected; nothing: none due
};

TEST(ReloadPacing, AtMostOneReloadInFiveSecondsAndOneWaiting) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the last case, the reload at 20 ms opens the interval, so a crash at 500 ms waits 5020 -
    // 500 = 4520 ms. The crashes at 10 and 600 ms find a reload still waiting and get nothing.
    // After the reload at 5020 ms, a crash at 5100 ms waits 5020 + 5000 - 5100 = 4920 ms.
    const Case cases[] = {
        {"the first crash reloads at once", {{Step::crash, 0, 0}}},
        {"a crash soon after a reload waits out the interval",
         {{Step::crash, 0, 0}, {Step::reload, 0}, {Step::crash, 1000, 4000}}},
        {"a crash after the interval reloads at once",
         {{Step::crash, 0, 0},
          {Step::reload, 0},
          {Step::crash, 5000, 0},
          {Step::reload, 5000},
          {Step::crash, 12000, 0}}},
        {"crashes while a reload waits add none",
         {{Step::crash, 0, 0},
          {Step::crash, 10, std::nullopt},
          {Step::reload, 20},
          {Step::crash, 500, 4520},
          {Step::crash, 600, std::nullopt},
          {Step::reload, 5020},
          {Step::crash, 5100, 4920}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReloadPacing::Clock::time_point start{};
        ReloadPacing pacing(std::chrono::seconds(5));
        for (const Step& step : c.steps) {
            const auto now = start + milliseconds(step.at_ms);
            if (step.kind == Step::reload) {
                pacing.reloaded(now);
                continue;
            }
            SCOPED_TRACE(step.at_ms);
            const auto wait = pacing.after_crash(now);
            // Both sides must agree before either optional is dereferenced below.
            ASSERT_EQ(wait.has_value(), step.wait_ms.has_value());
            if (wait) {
                EXPECT_EQ(*wait, milliseconds(*step.wait_ms));
            }
        }
    }
}

} // namespace
} // namespace tressival::shell
