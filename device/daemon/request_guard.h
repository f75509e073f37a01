// Who may use the daemon's API: the device's own page (served by the daemon itself) and the
// handheld tool, both on this machine. A web page from anywhere else is refused before any route
// runs, however the browser reaches the port:
//
// - Host must name the loopback address (127.0.0.1, [::1]) or localhost with the daemon's port, so
//   that a page on a rebound host name cannot read an answer;
// - an Origin, when present, must be the device's own (http://127.0.0.1:PORT, http://localhost:PORT
//   or http://[::1]:PORT): a foreign page's request carries its own;
// - POST, PUT and DELETE must say Content-Type application/json, which a foreign page cannot send
//   without a preflight the daemon never grants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace handheld::daemon {

struct RequestOrigin {
    std::string_view method;
    std::optional<std::string_view> host;  // the Host header, when sent
    std::optional<std::string_view> origin;
    std::optional<std::string_view> content_type;
};

// Why the request is refused (the 403 answer's message), or nothing when it may go on.
std::optional<std::string> RefusalOf(const RequestOrigin& request, int port);

}  // namespace handheld::daemon
