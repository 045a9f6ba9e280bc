#pragma once

// The quit signals (SIGINT, SIGTERM), held from the start of the process for the event loop: a signal
// that comes before the loop runs is kept until the loop asks, and one that comes while the program
// is ending is harmless.
namespace tressival::runtime::quit_signals {

// A descriptor that becomes readable when a quit signal has arrived and has not been taken yet; -1
// when the process was not prepared by `prepare_process`. Close-on-exec, non-blocking, never closed.
int descriptor() noexcept;

// Takes every quit signal that has arrived so far; true if there was one.
bool take() noexcept;

} // namespace tressival::runtime::quit_signals
