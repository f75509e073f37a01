// The daemon's JSON API, served on 127.0.0.1 for the handheld tool and the device's web page.
//
//   GET  /api/status {"root","pid","port","device_time","device_time_ms","programs",
//   "auth_host_pid"} POST /api/stop
//   the device shuts down once it has answered POST /api/run     {"program","args"}
//   {"started":[process]} GET  /api/processes                           {"processes":[process]} GET
//   /api/processes/ID[?wait=MS]  the process, once it has ended or after MS ms (at most 20 s) POST
//   /api/event   {"event":"wake|sync-end|net-disconnect|rs232|restart"}  {"started":[...]} POST
//   /api/device  {"action":"add|remove","name":"DSK1:"}                  {"started":[...]} POST
//   /api/radio   {"on":bool} or {"operator":"NAME"}                      {"started":[...]} GET
//   /api/clock                                {"device_time","device_time_ms"} POST /api/clock
//   {"time":"2024-05-31T21:00:00"} (local, or "...Z")       {"started":[...]} POST /api/owner
//   {"name","email"} GET  /api/log[?tail=N]            the device log as text/plain (the last N
//   lines)
//
// A process is {"id","pid","program","command_line","cause","started","started_ms","exit_code"}
// with "exit_code" null while it runs. Errors answer 4xx (400 malformed, 404 unknown, 409 not
// possible now) or 500 with {"error": "message"}.
//
// Every request first looks at the watched registry values, so a change another process made is
// noticed no later than the next request.
#pragma once

#include <filesystem>
#include <functional>

namespace httplib {
class Server;
}

namespace handheld::daemon {

class ProcessTable;
class NotificationService;
class LassHostSupervisor;

struct DeviceContext {
    std::filesystem::path root;
    int port = 0;
    ProcessTable& processes;
    NotificationService& notifications;
    std::function<void()> request_stop;
    const LassHostSupervisor* lass_host = nullptr;  // its pid goes into the status
};

void AddApiRoutes(httplib::Server& server, DeviceContext& device);

}  // namespace handheld::daemon
