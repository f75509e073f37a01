// The daemon's routes, all of them in one table (routes.cpp) and described one by one in API.md.
//
// A route is JSON in and out: its handler answers the JSON of a 200 or an ApiError, which goes out
// with its status as {"error": message}; an exception a handler lets through is a 500 with its
// text. A raw route (the screen's event stream, the page's files, the images, the log's text)
// writes its own response and answers its errors the same way through ReplyJson. Every request to
// /api/ first looks at the watched registry values, so that a change another process made is
// noticed no later than the next request.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "api_error.h"
#include "http/message.h"

namespace handheld::daemon {

class ProcessTable;
class NotificationService;
class LassHostSupervisor;
class DisplayServer;
class TelephoneSwitch;
class ScreenStreams;

// What the routes reach.
struct DeviceContext {
    std::filesystem::path root;
    int port = 0;
    ProcessTable& processes;
    NotificationService& notifications;
    DisplayServer& display;
    TelephoneSwitch& phone;
    std::function<void()> request_stop;
    const LassHostSupervisor* lass_host = nullptr;  // its pid goes into the status
    ScreenStreams* streams = nullptr;               // serves /api/screen/events
};

using JsonHandler = ApiAnswer (*)(DeviceContext& device, const http::Request& request);
using RawHandler = void (*)(DeviceContext& device, const http::Request& request,
                            http::Response& response);

// What becomes of text in an answer that is not UTF-8: the answer is refused (the server's 500),
// or the bad bytes go out as U+FFFD (the screen, whose texts the programs publish).
enum class BadUtf8 { Refuse, Replace };

struct Route {
    std::string_view method;      // GET, POST, PUT or DELETE
    std::string_view pattern;     // a regular expression the whole (decoded) path matches
    std::string_view documented;  // the path as API.md names it (ID, FILE for what is matched)
    JsonHandler json = nullptr;   // one of the two
    RawHandler raw = nullptr;
    BadUtf8 bad_utf8 = BadUtf8::Refuse;
};

// Every route, in the order the server tries them.
std::span<const Route> Routes();

// Answers a request by the first route whose method and pattern it matches (the pattern's captures
// go into request.matches), after the origin check; an unknown path is a 404.
void AnswerRequest(DeviceContext& device, http::Request& request, http::Response& response);

// 200 and the JSON, or the error's status and {"error": message}.
void ReplyJson(http::Response& response, const ApiAnswer& answer,
               BadUtf8 bad_utf8 = BadUtf8::Refuse);

}  // namespace handheld::daemon
