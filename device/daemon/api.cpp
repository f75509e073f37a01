#include "api.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <expected>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "device_events.h"
#include "device_state.h"
#include "device_time.h"
#include "notification_service.h"
#include "platform/clock_seam.h"
#include "platform/device_log.h"
#include "platform/strings.h"
#include "process_table.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

struct ApiError {
    int status;
    std::string message;
};
using Answer = std::expected<Json, ApiError>;

constexpr std::chrono::milliseconds kLongestWait{20000};
constexpr std::size_t kLongestProgramText = 1024;

ApiError BadRequest(std::string message) {
    return ApiError{400, std::move(message)};
}

Json ProcessJson(const ProcessRecord& record) {
    Json json{{"id", record.id},
              {"pid", record.pid},
              {"program", record.program},
              {"command_line", record.command_line},
              {"cause", record.cause},
              {"started", FormatDeviceTime(record.started_ms)},
              {"started_ms", record.started_ms}};
    json["exit_code"] = record.exit_code ? Json(*record.exit_code) : Json(nullptr);
    return json;
}

Json StartedJson(const std::vector<ProcessRecord>& started) {
    Json list = Json::array();
    for (const ProcessRecord& record : started) {
        list.push_back(ProcessJson(record));
    }
    return Json{{"started", list}};
}

Json ClockJson() {
    const std::int64_t now = platform::clock::DeviceNowMs();
    return Json{{"device_time", FormatDeviceTime(now)}, {"device_time_ms", now}};
}

// The request's body as a JSON object.
std::expected<Json, ApiError> Body(const httplib::Request& request) {
    Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded() || !body.is_object()) {
        return std::unexpected(BadRequest("the body must be a JSON object"));
    }
    return body;
}

std::expected<std::string, ApiError> TextField(const Json& body, const char* name,
                                               bool required = true) {
    const auto it = body.find(name);
    if (it == body.end()) {
        if (required) {
            return std::unexpected(BadRequest(std::string("missing \"") + name + "\""));
        }
        return std::string();
    }
    if (!it->is_string()) {
        return std::unexpected(BadRequest(std::string("\"") + name + "\" must be a string"));
    }
    return it->get<std::string>();
}

void Reply(httplib::Response& response, const Answer& answer) {
    if (answer) {
        response.status = 200;
        response.set_content(answer->dump(), "application/json");
    } else {
        response.status = answer.error().status;
        response.set_content(Json{{"error", answer.error().message}}.dump(), "application/json");
    }
}

// Wraps a handler: JSON in and out, errors as answers, nothing thrown past it.
httplib::Server::Handler Route(std::function<Answer(const httplib::Request&)> handler) {
    return [handler = std::move(handler)](const httplib::Request& request,
                                          httplib::Response& response) {
        Answer answer;
        try {
            answer = handler(request);
        } catch (const std::exception& error) {
            answer = std::unexpected(ApiError{500, error.what()});
        }
        Reply(response, answer);
    };
}

Answer Status(DeviceContext& device) {
    Json status = ClockJson();
    status["root"] = device.root.string();
    status["pid"] = static_cast<long>(getpid());
    status["port"] = device.port;
    status["programs"] = device.processes.RunningCount();
    if (const auto radio = RadioOn()) {
        status["radio"] = *radio ? "on" : "off";
    }
    return status;
}

Answer Run(DeviceContext& device, const httplib::Request& request) {
    auto body = Body(request);
    if (!body)
        return std::unexpected(body.error());
    auto program = TextField(*body, "program");
    if (!program)
        return std::unexpected(program.error());
    auto args = TextField(*body, "args", /*required=*/false);
    if (!args)
        return std::unexpected(args.error());
    if (program->empty() || program->size() > kLongestProgramText ||
        args->size() > kLongestProgramText) {
        return std::unexpected(
            BadRequest("the program name or its arguments are empty or too long"));
    }
    if (program->find('\0') != std::string::npos || args->find('\0') != std::string::npos) {
        return std::unexpected(BadRequest("the program name or its arguments contain NUL"));
    }
    auto started = device.processes.Start(platform::Utf8ToUtf16(*program),
                                          platform::Utf8ToUtf16(*args), "run");
    if (!started) {
        return std::unexpected(ApiError{404, started.error()});
    }
    return StartedJson({*started});
}

// "?wait=MS", capped; zero when absent.
std::expected<std::chrono::milliseconds, ApiError> WaitParameter(const httplib::Request& request) {
    if (!request.has_param("wait")) {
        return std::chrono::milliseconds(0);
    }
    const std::string text = request.get_param_value("wait");
    long long ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (ec != std::errc() || end != text.data() + text.size() || ms < 0) {
        return std::unexpected(BadRequest("\"wait\" must be a number of milliseconds"));
    }
    return std::min(std::chrono::milliseconds(ms), kLongestWait);
}

Answer Process(DeviceContext& device, const httplib::Request& request) {
    const std::string id_text = request.matches[1];
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
    if (ec != std::errc() || end != id_text.data() + id_text.size()) {
        return std::unexpected(BadRequest("bad process id"));
    }
    const auto wait = WaitParameter(request);
    if (!wait) {
        return std::unexpected(wait.error());
    }
    const auto record =
        wait->count() > 0 ? device.processes.WaitFor(id, *wait) : device.processes.Find(id);
    if (!record) {
        return std::unexpected(ApiError{404, "no such process: " + id_text});
    }
    return ProcessJson(*record);
}

Answer Event(DeviceContext& device, const httplib::Request& request) {
    auto body = Body(request);
    if (!body)
        return std::unexpected(body.error());
    auto name = TextField(*body, "event");
    if (!name)
        return std::unexpected(name.error());
    if (*name == "restart") {
        return StartedJson(device.notifications.Restart());
    }
    const auto event = PlainEventFromName(*name);
    if (!event) {
        return std::unexpected(BadRequest("unknown event \"" + *name +
                                          "\" (wake, sync-end, net-disconnect, rs232, restart)"));
    }
    return StartedJson(device.notifications.RaiseEvent(*event));
}

Answer DeviceChange(DeviceContext& device, const httplib::Request& request) {
    auto body = Body(request);
    if (!body)
        return std::unexpected(body.error());
    auto action = TextField(*body, "action");
    if (!action)
        return std::unexpected(action.error());
    auto name = TextField(*body, "name");
    if (!name)
        return std::unexpected(name.error());
    if (*action != "add" && *action != "remove") {
        return std::unexpected(BadRequest("\"action\" must be \"add\" or \"remove\""));
    }
    if (!IsValidDeviceName(*name)) {
        return std::unexpected(
            BadRequest("a device name is letters and digits followed by a colon, at most " +
                       std::to_string(kMaxDeviceNameChars) + " characters (DSK1:)"));
    }
    const DeviceEvent event =
        *action == "add" ? DeviceEvent::kDeviceAdd : DeviceEvent::kDeviceRemove;
    return StartedJson(device.notifications.RaiseEvent(event, platform::Utf8ToUtf16(*name)));
}

Answer Radio(DeviceContext& device, const httplib::Request& request) {
    auto body = Body(request);
    if (!body)
        return std::unexpected(body.error());
    const auto on = body->find("on");
    const auto operator_name = body->find("operator");
    if ((on == body->end()) == (operator_name == body->end())) {
        return std::unexpected(BadRequest("give either \"on\" or \"operator\""));
    }
    if (operator_name != body->end()) {
        if (!operator_name->is_string()) {
            return std::unexpected(BadRequest("\"operator\" must be a string"));
        }
        if (auto set = SetOperatorName(operator_name->get<std::string>()); !set) {
            return std::unexpected(BadRequest(set.error()));
        }
        return StartedJson({});
    }
    if (!on->is_boolean()) {
        return std::unexpected(BadRequest("\"on\" must be true or false"));
    }
    // The watches learn the value before this write, so that the write is seen as the change.
    device.notifications.CheckWatches();
    if (auto set = SetRadio(on->get<bool>()); !set) {
        return std::unexpected(ApiError{500, set.error()});
    }
    platform::AppendDeviceLog(std::string("radio ") + (on->get<bool>() ? "on" : "off"));
    return StartedJson(device.notifications.CheckWatches());
}

Answer SetClock(DeviceContext& device, const httplib::Request& request) {
    auto body = Body(request);
    if (!body)
        return std::unexpected(body.error());
    auto text = TextField(*body, "time");
    if (!text)
        return std::unexpected(text.error());
    const auto target = ParseDeviceTime(*text);
    if (!target) {
        return std::unexpected(BadRequest("not a time: \"" + *text +
                                          "\" (YYYY-MM-DDTHH:MM[:SS], local, or with Z for UTC)"));
    }
    const std::int64_t host_now =
        platform::clock::DeviceNowMs() - platform::clock::DeviceOffsetMs();
    if (!platform::clock::SetDeviceOffsetMs(*target - host_now)) {
        return std::unexpected(ApiError{500, "cannot write the device clock"});
    }
    platform::AppendDeviceLog("clock set to " + FormatDeviceTime(*target));
    Json answer = StartedJson(device.notifications.CheckTimers());
    answer.update(ClockJson());
    return answer;
}

Answer Owner(const httplib::Request& request) {
    auto body = Body(request);
    if (!body)
        return std::unexpected(body.error());
    auto name = TextField(*body, "name");
    if (!name)
        return std::unexpected(name.error());
    auto email = TextField(*body, "email");
    if (!email)
        return std::unexpected(email.error());
    if (auto set = SetOwner(*name, *email); !set) {
        return std::unexpected(BadRequest(set.error()));
    }
    return Json::object();
}

std::string LogTail(std::size_t lines) {
    std::ifstream in(platform::DeviceLogPath());
    std::deque<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        kept.push_back(std::move(line));
        if (lines > 0 && kept.size() > lines) {
            kept.pop_front();
        }
    }
    std::string text;
    for (const std::string& line : kept) {
        text += line;
        text += '\n';
    }
    return text;
}

constexpr char kIndexPage[] = R"(<!doctype html>
<meta charset="utf-8"><title>handheld</title>
<h1>handheld</h1>
<p>The device is running. Its screen comes to this page with the display link; until then the
device is driven with the <code>handheld</code> tool or this JSON API:
<a href="/api/status">/api/status</a>, <a href="/api/processes">/api/processes</a>,
<a href="/api/log">/api/log</a>.</p>
)";

}  // namespace

void AddApiRoutes(httplib::Server& server, DeviceContext& device) {
    server.set_pre_routing_handler([&device](const httplib::Request& request, httplib::Response&) {
        if (request.path.starts_with("/api/")) {
            device.notifications.CheckWatches();
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kIndexPage, "text/html; charset=utf-8");
    });
    server.Get("/api/status", Route([&device](const httplib::Request&) { return Status(device); }));
    server.Post("/api/stop", Route([&device](const httplib::Request&) -> Answer {
                    platform::AppendDeviceLog("stop requested");
                    device.request_stop();
                    return Json{{"stopping", true}};
                }));
    server.Post("/api/run",
                Route([&device](const httplib::Request& request) { return Run(device, request); }));
    server.Get("/api/processes", Route([&device](const httplib::Request& request) -> Answer {
                   if (request.has_param("wait")) {
                       const auto wait = WaitParameter(request);
                       if (!wait) {
                           return std::unexpected(wait.error());
                       }
                       device.processes.WaitIdle(*wait);
                   }
                   Json list = Json::array();
                   for (const ProcessRecord& record : device.processes.List()) {
                       list.push_back(ProcessJson(record));
                   }
                   return Json{{"processes", list}};
               }));
    server.Get(R"(/api/processes/([^/]+))", Route([&device](const httplib::Request& request) {
                   return Process(device, request);
               }));
    server.Post("/api/event", Route([&device](const httplib::Request& request) {
                    return Event(device, request);
                }));
    server.Post("/api/device", Route([&device](const httplib::Request& request) {
                    return DeviceChange(device, request);
                }));
    server.Post("/api/radio", Route([&device](const httplib::Request& request) {
                    return Radio(device, request);
                }));
    server.Get("/api/clock", Route([](const httplib::Request&) -> Answer { return ClockJson(); }));
    server.Post("/api/clock", Route([&device](const httplib::Request& request) {
                    return SetClock(device, request);
                }));
    server.Post("/api/owner",
                Route([](const httplib::Request& request) { return Owner(request); }));
    server.Get("/api/log", [](const httplib::Request& request, httplib::Response& response) {
        std::size_t lines = 0;
        if (request.has_param("tail")) {
            const std::string text = request.get_param_value("tail");
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
            if (ec != std::errc() || end != text.data() + text.size()) {
                Reply(response, std::unexpected(BadRequest("\"tail\" must be a number of lines")));
                return;
            }
        }
        response.set_content(LogTail(lines), "text/plain; charset=utf-8");
    });
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.body.empty()) {
            const std::string message =
                response.status == 404 ? "no such endpoint: " + request.method + " " + request.path
                                       : "bad request";
            response.set_content(Json{{"error", message}}.dump(), "application/json");
        }
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content(Json{{"error", "internal error"}}.dump(), "application/json");
        });
}

}  // namespace handheld::daemon
