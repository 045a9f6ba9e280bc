#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tressival::shell {

// The lines about dropped requests. A page decides how many requests it drops, so the lines are
// bounded: the first of each interval is written, the others are counted and summed up in one line.
// They are written on a thread of their own, so a standard error stream that nobody reads never holds
// up the caller; a line that finds the queue full is counted as well.
class DropLines {
  public:
    // Writes one piece of text, waiting as long as the stream needs.
    using Sink = std::function<void(std::string_view text)>;

    static constexpr std::size_t max_queued = 16;

    DropLines(Sink sink, std::chrono::steady_clock::duration interval);
    DropLines(const DropLines&) = delete;
    DropLines& operator=(const DropLines&) = delete;
    // Waits for the sink to return from the text it has, so only for a sink that returns.
    ~DropLines();

    // Never waits for the sink.
    void add(std::string_view line);

    // Waits until everything added so far (the count of left-out lines too) is written, or `patience`
    // is over; true when it is written.
    bool flush_for(std::chrono::steady_clock::duration patience);

  private:
    using Clock = std::chrono::steady_clock;

    void run();
    // The count of left-out lines as a line of its own, once the interval they fell in is over.
    void queue_count_locked(Clock::time_point now);

    Sink sink_;
    Clock::duration interval_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t left_out_ = 0;
    Clock::time_point interval_start_{};
    bool written_this_interval_ = false;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread writer_; // last: starts once everything above is ready
};

// The process's drop lines on the standard error stream, one line in each second.
void write_drop_line(std::string_view line);

// Gives the process's drop lines up to `patience` to reach the stream (before the process exits).
void flush_drop_lines(std::chrono::steady_clock::duration patience);

} // namespace tressival::shell
