// The display's routes (display_api.h) over the display server.
#include <httplib.h>

#include "display_api.h"
#include "display_server.h"
#include "platform/host/device_messages.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// How long an input waits for the program to handle it.
constexpr std::chrono::seconds kInputTimeout{5};
constexpr std::chrono::seconds kKeepAlive{15};

void Reply(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                         "application/json");
}

std::string Event(const Json& screen) {
    return "event: screen\ndata: " + screen.dump(-1, ' ', false, Json::error_handler_t::replace) +
           "\n\n";
}

}  // namespace

void AddDisplayRoutes(httplib::Server& server, DisplayServer& display) {
    server.Get("/api/screen", [&display](const httplib::Request&, httplib::Response& response) {
        Reply(response, 200, display.Current());
    });
    server.Get("/api/screen/events", [&display](const httplib::Request&,
                                                httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider(
            "text/event-stream",
            [&display, seen = std::uint64_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                std::optional<Json> screen = seen == 0 ? std::optional<Json>(display.Current())
                                                       : display.WaitForChange(seen, kKeepAlive);
                if (display.Closed()) {
                    sink.done();
                    return false;
                }
                const std::string chunk = screen ? Event(*screen) : ": keep-alive\n\n";
                if (screen) {
                    seen = (*screen)["version"].get<std::uint64_t>();
                }
                return sink.write(chunk.data(), chunk.size());
            });
    });
    server.Post(
        "/api/input", [&display](const httplib::Request& request, httplib::Response& response) {
            auto input = platform::device_link::ParseDisplayInput(request.body);
            if (!input) {
                Reply(response, 400, Json{{"error", input.error()}});
                return;
            }
            auto answer = display.Input(*input, kInputTimeout);
            if (!answer) {
                Reply(response, answer.error().status, Json{{"error", answer.error().message}});
                return;
            }
            Reply(response, 200, *answer);
        });
}

}  // namespace handheld::daemon
