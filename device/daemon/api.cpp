/*
 * Implements the daemon's API routes. Each route parses its request with an api:: parser wrapped
 * in Checked, acts on the shared DeviceContext (its process table, notification service, display
 * and auth host), and answers JSON or an ApiError. Routes that can start programs answer
 * {"started": [...]}, built by StartedJson from ProcessJson records. LogRoute writes its own text
 * response, and the setup routes hand off to the setup job.
 */
#include "api.h"

#include "setup_job.h"

#include "http/message.h"
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <expected>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "api_requests.h"
#include "display_server.h"
#include "lass_host_supervisor.h"
#include "device_events.h"
#include "device_state.h"
#include "device_time.h"
#include "notification_service.h"
#include "setup_job.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/strings.h"
#include "process_table.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// A parsed request, or its 400 answer.
template <typename T>
std::expected<T, ApiError> Checked(std::expected<T, api::Error> parsed) {
    // Every parser failure becomes a 400 that carries the parser's message.
    if (!parsed) {
        return std::unexpected(BadRequest(std::move(parsed.error())));
    }
    return std::move(*parsed);
}

Json StartedJson(const std::vector<ProcessRecord>& started) {
    Json list = Json::array();
    for (const ProcessRecord& record : started) {
        list.push_back(ProcessJson(record));
    }
    return Json{{"started", list}};
}

// Reads the clock once, so the formatted time and the milliseconds always agree.
Json ClockJson() {
    const std::int64_t now = platform::clock::DeviceNowMs();
    return Json{{"device_time", FormatDeviceTime(now)}, {"device_time_ms", now}};
}

// "?wait=MS", zero when absent.
std::expected<std::chrono::milliseconds, ApiError> WaitParameter(const http::Request& request) {
    // The parameter is optional; a wait that is present but malformed is answered with 400.
    if (!request.HasParam("wait")) {
        return std::chrono::milliseconds(0);
    }
    return Checked(api::ParseWait(request.Param("wait")));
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

}  // namespace

Json ProcessJson(const ProcessRecord& record) {
    Json json{{"id", record.id},
              {"pid", record.pid},
              {"program", record.program},
              {"command_line", record.command_line},
              {"cause", record.cause},
              {"started", FormatDeviceTime(record.started_ms)},
              {"started_ms", record.started_ms}};
    // A process that has not yet exited shows "exit_code": null.
    json["exit_code"] = record.exit_code ? Json(*record.exit_code) : Json(nullptr);
    return json;
}

ApiAnswer StatusRoute(DeviceContext& device, const http::Request&) {
    Json status = ClockJson();
    status["root"] = device.root.string();
    status["pid"] = static_cast<long>(getpid());
    status["port"] = device.port;
    status["programs"] = device.processes.RunningCount();
    // Shows 0 when no auth host is running.
    status["auth_host_pid"] = device.lass_host != nullptr ? device.lass_host->Pid() : 0;
    status["locked"] = device.display.Locked();
    // The "radio" field appears only when RadioOn yields a state.
    if (const auto radio = RadioOn()) {
        status["radio"] = *radio ? "on" : "off";
    }
    return status;
}

ApiAnswer RunRoute(DeviceContext& device, const http::Request& request) {
    auto run = Checked(api::ParseRun(request.body));
    if (!run)
        return std::unexpected(run.error());
    auto started = device.processes.Start(run->program, run->args, "run");
    if (!started) {
        // A start that fails is answered with 404 and the table's message.
        return std::unexpected(ApiError{404, started.error()});
    }
    return StartedJson({*started});
}

ApiAnswer ProcessRoute(DeviceContext& device, const http::Request& request) {
    // The first capture group of the route's pattern, kept as text for the 404 message.
    const std::string id_text = request.matches[1];
    auto id = Checked(api::ParseProcessId(id_text));
    if (!id)
        return std::unexpected(id.error());
    const auto wait = WaitParameter(request);
    if (!wait)
        return std::unexpected(wait.error());
    // A positive wait lets WaitFor hold the answer for up to that long. Zero looks the process up
    // at once.
    const auto record =
        wait->count() > 0 ? device.processes.WaitFor(*id, *wait) : device.processes.Find(*id);
    if (!record) {
        return std::unexpected(ApiError{404, "no such process: " + id_text});
    }
    return ProcessJson(*record);
}

ApiAnswer EventRoute(DeviceContext& device, const http::Request& request) {
    auto event = Checked(api::ParseEvent(request.body));
    if (!event)
        return std::unexpected(event.error());
    // The restart flag is checked first, so the event that comes with it is never raised.
    if (event->restart) {
        return StartedJson(device.notifications.Restart());
    }
    return StartedJson(device.notifications.RaiseEvent(event->event));
}

ApiAnswer DeviceRoute(DeviceContext& device, const http::Request& request) {
    auto change = Checked(api::ParseDevice(request.body));
    if (!change)
        return std::unexpected(change.error());
    return StartedJson(device.notifications.RaiseEvent(change->event, change->name));
}

ApiAnswer RadioRoute(DeviceContext& device, const http::Request& request) {
    auto radio = Checked(api::ParseRadio(request.body));
    if (!radio)
        return std::unexpected(radio.error());
    // Setting the operator name starts nothing, so the answer is an empty started list. A refused
    // name is answered with 400.
    if (radio->operator_name) {
        if (auto set = SetOperatorName(*radio->operator_name); !set) {
            return std::unexpected(BadRequest(set.error()));
        }
        return StartedJson({});
    }
    // The watches learn the value before this write, so that the write is seen as the change.
    device.notifications.CheckWatches();
    if (auto set = SetRadio(*radio->on); !set) {
        // Failing to write the radio is the device failing, so it is answered with 500 rather than
        // 400.
        return std::unexpected(ApiError{500, set.error()});
    }
    platform::AppendDeviceLog(std::string("radio ") + (*radio->on ? "on" : "off"));
    // Answers with the processes that this second check starts once it sees the change.
    return StartedJson(device.notifications.CheckWatches());
}

ApiAnswer SetClockRoute(DeviceContext& device, const http::Request& request) {
    auto target = Checked(api::ParseClock(request.body));
    if (!target)
        return std::unexpected(target.error());
    // Takes off the current offset to get the host time, so the new offset is the distance from
    // host to target. For example, host 1000 with offset 200 shows 1200; a target of 5000 gives
    // offset 4000, and the device then shows 5000.
    const std::int64_t host_now =
        platform::clock::DeviceNowMs() - platform::clock::DeviceOffsetMs();
    if (!platform::clock::SetDeviceOffsetMs(*target - host_now)) {
        return std::unexpected(ApiError{500, "cannot write the device clock"});
    }
    platform::AppendDeviceLog("clock set to " + FormatDeviceTime(*target));
    // Timers that are due at the new time start now, and their processes are listed along with the
    // new clock.
    Json answer = StartedJson(device.notifications.CheckTimers());
    answer.update(ClockJson());
    return answer;
}

ApiAnswer OwnerRoute(DeviceContext&, const http::Request& request) {
    auto owner = Checked(api::ParseOwner(request.body));
    if (!owner)
        return std::unexpected(owner.error());
    if (auto set = SetOwner(owner->name, owner->email); !set) {
        return std::unexpected(BadRequest(set.error()));
    }
    return Json::object();
}

ApiAnswer StopRoute(DeviceContext& device, const http::Request&) {
    platform::AppendDeviceLog("stop requested");
    // Asks the daemon to stop and answers at once.
    device.request_stop();
    return Json{{"stopping", true}};
}

ApiAnswer ProcessesRoute(DeviceContext& device, const http::Request& request) {
    // The wait only delays the listing; the list is read after WaitIdle returns, however it ended.
    if (request.HasParam("wait")) {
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
}

ApiAnswer ClockRoute(DeviceContext&, const http::Request&) {
    return ClockJson();
}

void LogRoute(DeviceContext&, const http::Request& request, http::Response& response) {
    std::size_t lines = 0;
    if (request.HasParam("tail")) {
        auto tail = Checked(api::ParseTail(request.Param("tail")));
        if (!tail) {
            // A bad tail is answered as JSON through ReplyJson, while a good answer is plain text.
            ReplyJson(response, std::unexpected(tail.error()));
            return;
        }
        lines = *tail;
    }
    response.SetContent(LogTail(lines), "text/plain; charset=utf-8");
}

ApiAnswer InstallRoute(DeviceContext& context, const http::Request& request) {
    // With exceptions turned off, a body that is not valid JSON parses to a discarded value, which
    // fails is_object.
    const Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object() || !body.contains("from") || !body["from"].is_string()) {
        return std::unexpected(BadRequest("expected {\"from\": \"FOLDER\"}"));
    }
    // The setup job answers for itself, so its result is passed on unchanged.
    return StartSetupJob(SetupKind::kInstall, body["from"].get<std::string>(), context.processes);
}

ApiAnswer UninstallRoute(DeviceContext& context, const http::Request&) {
    return StartSetupJob(SetupKind::kUninstall, {}, context.processes);
}

ApiAnswer SetupRoute(DeviceContext&, const http::Request& request) {
    const auto wait = WaitParameter(request);
    if (!wait) {
        return std::unexpected(wait.error());
    }
    // Reports the setup job, after waiting up to the given time when a wait is given.
    return SetupJobJson(*wait);
}

}  // namespace handheld::daemon
