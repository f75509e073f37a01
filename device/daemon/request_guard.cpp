/*
 * Decides whether a request to the daemon is refused, from its method and its Host, Origin and
 * Content-Type headers. RefusalOf runs three checks in order, Host, then Origin when present, then
 * the media type for any method other than GET, HEAD or OPTIONS, and answers the message of the
 * first that fails, or nullopt when all pass.
 */
#include "request_guard.h"

#include <algorithm>
#include <array>

#include "http/message.h"

namespace handheld::daemon {
namespace {

using http::SameLetters;

constexpr std::array<std::string_view, 3> kOwnHosts = {"127.0.0.1", "localhost", "[::1]"};

// "NAME:PORT" with NAME one of the device's own.
bool OwnHostAndPort(std::string_view text, int port) {
    // With port 8080, "localhost:8080" loses ":8080" and "localhost" is compared; a host without
    // the port is refused.
    const std::string suffix = ":" + std::to_string(port);
    if (!text.ends_with(suffix)) {
        return false;
    }
    text.remove_suffix(suffix.size());
    // The remaining name must be one of the three listed, as compared by SameLetters.
    return std::any_of(kOwnHosts.begin(), kOwnHosts.end(),
                       [text](std::string_view own) { return SameLetters(text, own); });
}

bool StateChanging(std::string_view method) {
    // Every other method, PUT, DELETE and unknown ones included, needs a JSON body.
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// The media type without its parameters ("application/json; charset=utf-8").
std::string_view MediaType(std::string_view content_type) {
    // Without ';', find gives npos and the whole text stays; "application/json; charset=utf-8"
    // becomes "application/json". Only spaces are trimmed.
    content_type = content_type.substr(0, content_type.find(';'));
    while (!content_type.empty() && content_type.back() == ' ') {
        content_type.remove_suffix(1);
    }
    while (!content_type.empty() && content_type.front() == ' ') {
        content_type.remove_prefix(1);
    }
    return content_type;
}

}  // namespace

std::optional<std::string> RefusalOf(const RequestOrigin& request, int port) {
    // A missing Host is refused too, and the message shows "none".
    if (!request.host || !OwnHostAndPort(*request.host, port)) {
        return "refused: the request's host is not this device (" +
               std::string(request.host.value_or("none")) + ")";
    }
    if (request.origin) {
        constexpr std::string_view kScheme = "http://";
        const std::string_view origin = *request.origin;
        if (!origin.starts_with(kScheme) || !OwnHostAndPort(origin.substr(kScheme.size()), port)) {
            return "refused: a page of another origin (" + std::string(origin) + ")";
        }
    }
    if (StateChanging(request.method) &&
        (!request.content_type ||
         !SameLetters(MediaType(*request.content_type), "application/json"))) {
        return "refused: " + std::string(request.method) + " must send application/json";
    }
    return std::nullopt;
}

}  // namespace handheld::daemon
