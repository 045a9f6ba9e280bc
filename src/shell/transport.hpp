#pragma once

#include <cstddef>
#include <string_view>

// Where pages find the shell. Both addresses use schemes of the shell's own, which backends serve
// from the process itself; no request to them leaves the machine.
namespace tressival::shell::transport {

// The application's own origin, which serves the embedded assets. The Windows engine serves no scheme
// of an application's own, so there it is a host name of the loopback's reserved domain, answered by
// the shell before any request leaves the process.
#ifdef _WIN32
inline constexpr std::string_view own_origin_scheme = "http";
inline constexpr std::string_view own_origin = "http://truss.localhost";
#else
inline constexpr std::string_view own_origin_scheme = "truss";
inline constexpr std::string_view own_origin = "truss://localhost";
#endif

// The command bridge's endpoint: where a backend has no web-process half to carry requests (or it
// could not be loaded), the page script posts one request per command here, with the command's name
// as the path. Pages may post here too; the engine names their origin either way.
inline constexpr std::string_view bridge_scheme = "truss-ipc";
inline constexpr std::string_view bridge_endpoint = "truss-ipc://localhost/";

// Requests above this size are refused unread: no command of the shell takes more, and a page must
// not make the process buffer without bound.
inline constexpr std::size_t max_request_bytes = 1024 * 1024;

// Status codes of the bridge's answers, as the page script reads them.
inline constexpr int status_resolved = 200;
inline constexpr int status_dropped = 204;
inline constexpr int status_rejected = 400;

} // namespace tressival::shell::transport
