#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tressival::shell {

// Values the shell keeps for the application's commands, one per type.
class ManagedState {
  public:
    // Stores a value of type T made from the arguments, unless a value of that type is already
    // present (the new one is then dropped). Returns whether it was stored.
    template <class T, class... Args> bool manage(Args&&... args) {
        auto value = std::make_shared<T>(std::forward<Args>(args)...);
        std::lock_guard lock(mutex_);
        return values_.try_emplace(typeid(T), std::move(value)).second;
    }

    // The stored value of type T, or null. Values live as long as the store.
    template <class T> T* get() const {
        std::lock_guard lock(mutex_);
        auto found = values_.find(typeid(T));
        return found == values_.end() ? nullptr : static_cast<T*>(found->second.get());
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// The process environment: the command-line arguments.
struct ProcessEnvironment {
    std::vector<std::string> arguments;
};

// The scopes that commands consult; none are registered by this program.
struct ScopeRegistry {
    std::map<std::string, nlohmann::json> scopes;
};

// Data that commands queue for pages, fetched by channel id through the bridge.
class ChannelDataQueue {
  public:
    void push(std::uint32_t channel, nlohmann::json data);
    // Takes the data queued for the channel, if any.
    std::optional<nlohmann::json> take(std::uint32_t channel);

  private:
    std::mutex mutex_;
    std::map<std::uint32_t, nlohmann::json> queued_;
};

} // namespace tressival::shell
