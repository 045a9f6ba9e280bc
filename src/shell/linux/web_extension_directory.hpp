#pragma once

namespace tressival::shell::linux_backend {

// The folder of the web-process extension that carries bridge requests; null for a program that goes
// without it and posts every request to the bridge's scheme.
const char* web_extension_directory();

} // namespace tressival::shell::linux_backend
