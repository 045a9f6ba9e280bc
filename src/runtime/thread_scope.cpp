// What every platform's threads share: the run time's record of the current thread.
#include "runtime/thread_scope.hpp"

#include "runtime/thread.hpp"

namespace tressival::runtime {
namespace {

thread_local const ThreadRecord* current_record = nullptr;

} // namespace

ThreadScope::ThreadScope(const ThreadRecord& record) noexcept
    : previous_(current_record), stack_guard_(record.name()) {
    current_record = &record;
}

ThreadScope::~ThreadScope() {
    current_record = previous_;
}

std::string_view current_thread_name() noexcept {
    return current_record != nullptr ? current_record->name() : std::string_view("<unnamed>");
}

std::string_view system_thread_name(std::string_view name) noexcept {
    name = name.substr(0, name.find('\0'));
    return name.substr(0, system_thread_name_limit);
}

} // namespace tressival::runtime
