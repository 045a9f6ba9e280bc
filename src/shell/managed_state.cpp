/*
 * Holds at most one pending JSON value per channel, guarded by a single mutex, and hands each
 * value out only once.
 */
#include "shell/managed_state.hpp"

namespace tressival::shell {

void ChannelDataQueue::push(std::uint32_t channel, nlohmann::json data) {
    std::lock_guard lock(mutex_);
    // A second push before a take overwrites the first value.
    queued_.insert_or_assign(channel, std::move(data));
}

std::optional<nlohmann::json> ChannelDataQueue::take(std::uint32_t channel) {
    std::lock_guard lock(mutex_);
    auto found = queued_.find(channel);
    if (found == queued_.end()) {
        return std::nullopt;
    }
    nlohmann::json data = std::move(found->second);
    queued_.erase(found);
    return data;
}

} // namespace tressival::shell
