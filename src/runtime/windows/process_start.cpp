// Readying the process on Windows: nothing is needed. Standard error is written through its handle,
// where a missing or broken stream is an error of the write and never ends the process, and the quit
// message reaches the event loop as a window message, not as a signal to hold.
#include "runtime/process_start.hpp"

namespace tressival::runtime {

void prepare_process() noexcept {}

} // namespace tressival::runtime
