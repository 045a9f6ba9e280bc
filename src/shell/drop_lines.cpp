/*
 * Keeps the lines about dropped requests bounded and writes them on a thread of their own. `add`
 * may be called on any thread and never waits: it queues the first line of each interval and
 * counts the rest. The writer thread hands queued text to the sink with the lock released. Both
 * sides share one mutex and one condition variable. The count of left-out lines becomes a line of
 * its own once its interval is over, queued either by the next `add` or by the writer waking at
 * the interval's end.
 */
#include "shell/drop_lines.hpp"

#include "shell/platform.hpp"

#include <atomic>
#include <utility>

namespace tressival::shell {

// `writer_` is the last member, so the thread starts only after every field it reads has been
// built.
DropLines::DropLines(Sink sink, Clock::duration interval)
    : sink_(std::move(sink)), interval_(interval), writer_([this] { run(); }) {}

DropLines::~DropLines() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void DropLines::add(std::string_view line) {
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        // With a 1-second interval, a line at 0.0 s is queued and one at 0.4 s is counted. A line
        // at 1.3 s first queues "dropped 1 more" for the old interval, then starts a new interval
        // and is queued itself.
        if (now - interval_start_ >= interval_) {
            queue_count_locked(now);
            interval_start_ = now;
            written_this_interval_ = false;
        }
        // A full queue counts the line instead of growing, so memory stays bounded while the
        // stream is stuck.
        if (!written_this_interval_ && queue_.size() < max_queued) {
            queue_.emplace_back(line).push_back('\n');
            written_this_interval_ = true;
        } else {
            ++left_out_;
        }
    }
    changed_.notify_all();
}

void DropLines::queue_count_locked(Clock::time_point now) {
    // Runs with the mutex held. It leaves the count in place while its interval is still running
    // or the queue is full, so the count is summed up later rather than lost.
    if (left_out_ == 0 || now - interval_start_ < interval_ || queue_.size() >= max_queued) {
        return;
    }
    queue_.push_back("truss: dropped " + std::to_string(left_out_) +
                     " more command requests without a line of their own\n");
    left_out_ = 0;
}

bool DropLines::flush_for(Clock::duration patience) {
    std::unique_lock lock(mutex_);
    // What is still counted is due at the end of its interval; waiting for it is part of the flush.
    return changed_.wait_for(lock, patience, [this] { return queue_.empty() && left_out_ == 0 && !writing_; });
}

void DropLines::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            queue_count_locked(Clock::now());
        }
        if (!queue_.empty()) {
            std::string text = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            // The lock is released around the sink so `add` never waits for a slow stream.
            // `writing_` keeps `flush_for` from reporting success while a text is out of the queue
            // but not yet written.
            lock.unlock();
            sink_(text);
            lock.lock();
            writing_ = false;
            changed_.notify_all();
            continue;
        }
        if (stopping_) {
            return;
        }
        // Counted lines with nothing queued: wake at the interval's end to queue their count, even
        // when no further `add` comes.
        if (left_out_ > 0) {
            changed_.wait_until(lock, interval_start_ + interval_);
        } else {
            changed_.wait(lock);
        }
    }
}

namespace {
// Set once the process's instance exists, so `flush_drop_lines` does nothing before the first line
// is added.
std::atomic<DropLines*> process_lines{nullptr};
} // namespace

void write_drop_line(std::string_view line) {
    // Made on first use and never destroyed: its thread may be stuck in a write when the process ends.
    static DropLines* const lines = [] {
        auto* made = new DropLines(&platform::write_error_stream, std::chrono::seconds(1));
        process_lines.store(made);
        return made;
    }();
    lines->add(line);
}

void flush_drop_lines(std::chrono::steady_clock::duration patience) {
    if (DropLines* lines = process_lines.load()) {
        lines->flush_for(patience);
    }
}

} // namespace tressival::shell
