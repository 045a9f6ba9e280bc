#pragma once

#include <cstddef>
#include <string_view>

// Where pages find the shell. Each platform's backend serves both addresses from the process itself;
// no request to them leaves the machine.
namespace tressival::shell::transport {

#if defined(_WIN32)
// The browser engine gives custom schemes no origin of their own, so the shell's addresses are
// plain-HTTP hosts under ".localhost", which the engine never resolves: the backend answers every
// request to them through the engine's resource requests. Commands travel as web messages.
inline constexpr std::string_view own_origin_scheme = "http";
inline constexpr std::string_view own_origin = "http://truss.localhost";
inline constexpr std::string_view bridge_scheme = "http";
inline constexpr std::string_view bridge_endpoint = "http://truss-ipc.localhost/";
#else
// The application's own origin, which serves the embedded assets: a scheme of the shell's own.
inline constexpr std::string_view own_origin_scheme = "truss";
inline constexpr std::string_view own_origin = "truss://localhost";

// The command bridge's endpoint: where a backend has no web-process half to carry requests (or it
// could not be loaded), the page script posts one request per command here, with the command's name
// as the path. Pages may post here too; the engine names their origin either way.
inline constexpr std::string_view bridge_scheme = "truss-ipc";
inline constexpr std::string_view bridge_endpoint = "truss-ipc://localhost/";
#endif

// Requests above this size are refused unread: no command of the shell takes more, and a page must
// not make the process buffer without bound.
inline constexpr std::size_t max_request_bytes = 1024 * 1024;

// Status codes of the bridge's answers, as the page script reads them.
inline constexpr int status_resolved = 200;
inline constexpr int status_dropped = 204;
inline constexpr int status_rejected = 400;

} // namespace tressival::shell::transport
