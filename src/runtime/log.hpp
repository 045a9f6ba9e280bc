#pragma once

#include <functional>
#include <string_view>

// A small levelled log. Nothing is written anywhere unless a sink is installed; the program installs
// none, tests install one to observe what would be logged.
namespace tressival::log {

enum class Level { error, warn, info, debug, trace };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the process's sink; an empty function removes it. Returns the sink it replaced.
Sink install_sink(Sink sink);

// True when a sink is installed, so callers can skip building a message nobody reads.
bool has_sink();

void write(Level level, std::string_view message);

} // namespace tressival::log
