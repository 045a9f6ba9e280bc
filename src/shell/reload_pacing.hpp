#pragma once

#include <chrono>
#include <optional>

namespace tressival::shell {

// Paces the reloads of a browser view whose web process crashed: at most one reload in every
// `interval`, so that a page that brings its process down as soon as it loads is not reloaded in a
// tight loop, and at most one reload waiting at a time.
class ReloadPacing {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ReloadPacing(Clock::duration interval) : interval_(interval) {}

    // After a crash at `now`: how long to wait before reloading (zero: at once), or nothing when a
    // reload is already waiting.
    std::optional<Clock::duration> after_crash(Clock::time_point now) {
        if (waiting_) {
            return std::nullopt;
        }
        waiting_ = true;
        if (!reloaded_before_ || now - last_reload_ >= interval_) {
            return Clock::duration::zero();
        }
        return last_reload_ + interval_ - now;
    }

    // The view has been reloaded at `now`.
    void reloaded(Clock::time_point now) {
        waiting_ = false;
        reloaded_before_ = true;
        last_reload_ = now;
    }

  private:
    Clock::duration interval_;
    Clock::time_point last_reload_{}; // meaningful once reloaded_before_
    bool reloaded_before_ = false;
    bool waiting_ = false;
};

} // namespace tressival::shell
