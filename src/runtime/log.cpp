/*
 * Keeps one process-wide sink behind a reader-writer lock. Installing swaps it under the exclusive
 * lock, writing calls it under the shared lock, and an atomic flag lets a write return without
 * locking when no sink is installed.
 */
#include "runtime/log.hpp"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tressival::log {
namespace {

std::shared_mutex sink_mutex;
Sink current_sink;                    // guarded by sink_mutex
std::atomic<bool> sink_present{false}; // lets the common case (no sink) skip the lock

} // namespace

Sink install_sink(Sink sink) {
    std::unique_lock lock(sink_mutex);
    sink_present.store(static_cast<bool>(sink), std::memory_order_release);
    return std::exchange(current_sink, std::move(sink));
}

bool has_sink() { return sink_present.load(std::memory_order_acquire); }

void write(Level level, std::string_view message) {
    if (!has_sink()) {
        return;
    }
    std::shared_lock lock(sink_mutex);
    // The flag is read before the lock is taken, so the sink may have been removed in between; it
    // is checked again under the lock.
    if (current_sink) {
        current_sink(level, message);
    }
}

} // namespace tressival::log
