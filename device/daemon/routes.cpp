// Every route of the daemon, in one table (routes.h); API.md describes them.
#include "routes.h"

#include "http/message.h"

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "api.h"
#include "contacts_api.h"
#include "daemon.h"
#include "platform/host/device_messages.h"
#include "display_server.h"
#include "notification_service.h"
#include "request_guard.h"
#include "screen_streams.h"
#include "sms_centre.h"
#include "telephone_switch.h"
#include "web_api.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;
using http::Request;
using http::Response;

// How long an input waits for the program to handle it.
constexpr std::chrono::seconds kInputTimeout{5};

// The replacing dump writes compact JSON with U+FFFD for bad UTF-8; the plain dump throws on it
// instead, and that exception is left to the caller.
std::string Dump(const Json& json, BadUtf8 bad_utf8) {
    return bad_utf8 == BadUtf8::Replace ? json.dump(-1, ' ', false, Json::error_handler_t::replace)
                                        : json.dump();
}

// A failure of the device's store is the device's fault.
ApiAnswer Internal(std::expected<Json, std::string> answer) {
    if (!answer) {
        // The store's error text becomes a 500; a success passes through unchanged.
        return std::unexpected(ApiError{500, std::move(answer.error())});
    }
    return std::move(*answer);
}

// ---- the SMS centre and the telephone switch (sms_centre.h, telephone_switch.h)

ApiAnswer SmsReceiveRoute(DeviceContext&, const Request& request) {
    // A body that does not parse is a 400 with the parser's message, and ReceiveSms is never
    // called.
    auto message = ParseIncomingSms(request.body);
    if (!message) {
        return std::unexpected(BadRequest(message.error()));
    }
    return Internal(ReceiveSms(*message));
}

ApiAnswer SmsOutboxRoute(DeviceContext&, const Request&) {
    return Internal(OutboxListJson());
}

ApiAnswer SmsInboxRoute(DeviceContext&, const Request&) {
    return Internal(InboxListJson());
}

ApiAnswer IncomingCallRoute(DeviceContext& device, const Request& request) {
    auto caller = ParseIncomingCall(request.body);
    if (!caller) {
        return std::unexpected(BadRequest(caller.error()));
    }
    // A failure to ring is a 500 through Internal.
    return Internal(device.phone.Ring(*caller));
}

ApiAnswer CallLogRoute(DeviceContext&, const Request&) {
    return Internal(CallLogJson());
}

// ---- the contacts (contacts_api.h)

Json ContactFields(const Request& request) {
    // Without exceptions, a body that is not JSON gives a discarded value, and AddContact or
    // EditContact decides what that means.
    return Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
}

// The id in the path, or the 400 answer.
template <typename Action>
ApiAnswer WithContactId(const Request& request, Action action) {
    // matches[1] is the route's single capture, ([^/]+); a route used here must have it.
    auto id = ParseContactId(request.matches[1]);
    if (!id) {
        return std::unexpected(BadRequest(id.error()));
    }
    return action(*id);
}

ApiAnswer ContactsRoute(DeviceContext&, const Request&) {
    // The contact functions answer an ApiAnswer themselves, so their own statuses stand instead of
    // Internal's 500.
    return ListContactsJson();
}

ApiAnswer AddContactRoute(DeviceContext&, const Request& request) {
    return AddContact(ContactFields(request));
}

ApiAnswer ContactRoute(DeviceContext&, const Request& request) {
    return WithContactId(request, GetContactJson);
}

ApiAnswer EditContactRoute(DeviceContext&, const Request& request) {
    // Parsed before the id is checked; the lambda holds fields by reference, which stays valid as
    // WithContactId calls it at once.
    const Json fields = ContactFields(request);
    return WithContactId(request, [&fields](std::int64_t id) { return EditContact(id, fields); });
}

ApiAnswer RemoveContactRoute(DeviceContext&, const Request& request) {
    return WithContactId(request, RemoveContact);
}

// ---- the display

// The Start screen follows the program folder (program_folder_watch.h); a request that shows or
// acts on the screen also looks at the folder, so that it never answers with what an installation
// just replaced.
ApiAnswer ScreenRoute(DeviceContext& device, const Request&) {
    // Refreshing first makes Current reflect an installation that just changed the folder.
    device.display.RefreshStartScreen();
    return device.display.Current();
}

void ScreenEventsRoute(DeviceContext& device, const Request&, Response& response) {
    device.display.RefreshStartScreen();
    ScreenStreams* streams = device.streams;
    // No streams object, or no room, gives a 503 and no stream, so the server sends an ordinary
    // JSON answer.
    if (streams == nullptr || !streams->HasRoom()) {
        ReplyJson(response, std::unexpected(ApiError{
                                503, "too many open screens: close a page of this device"}));
        return;
    }
    // These headers are set only when the stream will be adopted.
    response.headers.Set("Content-Type", "text/event-stream");
    response.headers.Set("Cache-Control", "no-cache");
    // Once the head is out, the streams' thread serves the connection.
    response.stream = [streams](int socket) { return streams->Adopt(socket); };
}

ApiAnswer InputRoute(DeviceContext& device, const Request& request) {
    auto input = platform::device_link::ParseDisplayInput(request.body);
    if (!input) {
        return std::unexpected(BadRequest(input.error()));
    }
    // Done after the body parses, so the input acts on the Start screen as it is now.
    device.display.RefreshStartScreen();
    // Waits for the program up to kInputTimeout, 5 seconds.
    return device.display.Input(*input, kInputTimeout);
}

// The order is the one the server tries them in; a path matches a pattern whole.
constexpr Route kRoutes[] = {
    // The device (api.h).
    {"GET", "/api/status", "/api/status", StatusRoute},
    {"POST", "/api/stop", "/api/stop", StopRoute},
    {"POST", "/api/run", "/api/run", RunRoute},
    {"GET", "/api/processes", "/api/processes", ProcessesRoute},
    {"GET", R"(/api/processes/([^/]+))", "/api/processes/ID", ProcessRoute},
    {"POST", "/api/event", "/api/event", EventRoute},
    {"POST", "/api/device", "/api/device", DeviceRoute},
    {"POST", "/api/radio", "/api/radio", RadioRoute},
    {"GET", "/api/clock", "/api/clock", ClockRoute},
    {"POST", "/api/clock", "/api/clock", SetClockRoute},
    {"POST", "/api/owner", "/api/owner", OwnerRoute},
    {"GET", "/api/log", "/api/log", nullptr, LogRoute},
    {"POST", "/api/install", "/api/install", InstallRoute},
    {"POST", "/api/uninstall", "/api/uninstall", UninstallRoute},
    {"GET", "/api/setup", "/api/setup", SetupRoute},
    // The page (web_api.h).
    {"GET", "/", "/", nullptr, IndexRoute},
    {"GET", R"(/fonts/(tahoma|tahomabd)\.ttf)", "/fonts/FONT", nullptr, FontRoute},
    {"GET", R"(/((?!api/)(?:[A-Za-z0-9_-]+/)?[A-Za-z0-9_.-]+))", "/FILE", nullptr, PageFileRoute},
    {"GET", "/api/registry", "/api/registry", RegistryRoute},
    {"POST", "/api/registry", "/api/registry", SetRegistryValueRoute},
    {"GET", "/api/resource", "/api/resource", nullptr, ResourceRoute},
    // The SMS centre, the telephone switch and the contacts.
    {"POST", "/api/sms/receive", "/api/sms/receive", SmsReceiveRoute},
    {"GET", "/api/sms/outbox", "/api/sms/outbox", SmsOutboxRoute},
    {"GET", "/api/sms/inbox", "/api/sms/inbox", SmsInboxRoute},
    {"POST", "/api/call/incoming", "/api/call/incoming", IncomingCallRoute},
    {"GET", "/api/call/log", "/api/call/log", CallLogRoute},
    {"GET", "/api/contacts", "/api/contacts", ContactsRoute},
    {"POST", "/api/contacts", "/api/contacts", AddContactRoute},
    {"GET", R"(/api/contacts/([^/]+))", "/api/contacts/ID", ContactRoute},
    {"PUT", R"(/api/contacts/([^/]+))", "/api/contacts/ID", EditContactRoute},
    {"DELETE", R"(/api/contacts/([^/]+))", "/api/contacts/ID", RemoveContactRoute},
    // The display.
    {"GET", "/api/screen", "/api/screen", ScreenRoute, nullptr, BadUtf8::Replace},
    {"GET", "/api/screen/events", "/api/screen/events", nullptr, ScreenEventsRoute},
    {"POST", "/api/input", "/api/input", InputRoute, nullptr, BadUtf8::Replace},
};

// A JSON route's answer goes out as JSON, nothing thrown gets past it.
void Run(const Route& route, DeviceContext& device, const Request& request, Response& response) {
    // A raw route runs outside the try, so its exceptions are not turned into a 500 here.
    if (route.raw != nullptr) {
        route.raw(device, request, response);
        return;
    }
    ApiAnswer answer;
    try {
        // Only exceptions derived from std::exception are caught and become a 500 with their text.
        answer = route.json(device, request);
    } catch (const std::exception& error) {
        answer = std::unexpected(ApiError{500, error.what()});
    }
    // The route's own BadUtf8 applies; the screen and input routes replace bad text.
    ReplyJson(response, answer, route.bad_utf8);
}

// The routes' patterns, compiled once.
const std::vector<std::regex>& Patterns() {
    // A local static is built once, on the first request, and kept in kRoutes' order so that index
    // i pairs with kRoutes[i].
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> compiled;
        for (const Route& route : kRoutes) {
            // The default ECMAScript grammar supports the page file pattern's (?!api/) lookahead.
            compiled.emplace_back(route.pattern.begin(), route.pattern.end());
        }
        return compiled;
    }();
    return patterns;
}

}  // namespace

std::span<const Route> Routes() {
    return kRoutes;
}

// A success is always 200; an error carries its own status and only its message, as {"error":
// message}.
void ReplyJson(Response& response, const ApiAnswer& answer, BadUtf8 bad_utf8) {
    if (answer) {
        response.status = 200;
        response.SetContent(Dump(*answer, bad_utf8), "application/json");
    } else {
        response.status = answer.error().status;
        response.SetContent(Dump(Json{{"error", answer.error().message}}, bad_utf8),
                            "application/json");
    }
}

void AnswerRequest(DeviceContext& device, Request& request, Response& response) {
    // The origin check comes before every route and before the watches; the string views point
    // into request's headers for the length of the call.
    const auto refusal = RefusalOf({.method = request.method,
                                    .host = request.headers.Find("Host"),
                                    .origin = request.headers.Find("Origin"),
                                    .content_type = request.headers.Find("Content-Type")},
                                   device.port);
    if (refusal) {
        // A refusal is logged with its method and path before the 403 goes out.
        DaemonLog(device.root, request.method + " " + request.path + " " + *refusal);
        ReplyJson(response, std::unexpected(ApiError{403, *refusal}));
        return;
    }
    // Only API paths look at the watches; the page's files and fonts do not.
    if (request.path.starts_with("/api/")) {
        device.notifications.CheckWatches();
    }
    const std::vector<std::regex>& patterns = Patterns();
    // The first match in table order wins: a PUT to /api/contacts/7 skips the GET of the same
    // pattern by method, and a GET of /api/unknown fails the page file pattern's lookahead and
    // falls to the 404.
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        std::smatch match;
        // HEAD is GET without the body (the server leaves it out).
        const bool method = kRoutes[i].method == request.method ||
                            (request.method == "HEAD" && kRoutes[i].method == "GET");
        // regex_match needs the whole path to match, not a part of it.
        if (!method || !std::regex_match(request.path, match, patterns[i])) {
            continue;
        }
        // matches[0] is the whole path and the captures follow.
        request.matches.assign(match.begin(), match.end());
        Run(kRoutes[i], device, request, response);
        return;
    }
    // A known path with another method also ends here, as a 404.
    ReplyJson(response, std::unexpected(ApiError{
                            404, "no such endpoint: " + request.method + " " + request.path}));
}

}  // namespace handheld::daemon
