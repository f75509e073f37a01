#include "device_verbs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "daemon.h"
#include "daemon_client.h"
#include "device_events.h"
#include "device_state.h"
#include "device_time.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/device_root.h"
#include "platform/host/phone.h"
#include "platform/host/strings.h"
#include "root_lock.h"
#include "whole_number.h"

namespace handheld {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// How long the tool waits for a daemon to come up or to go away.
constexpr auto kStartStopTimeout = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// One wait request asks the daemon for this long; the tool asks again until the program ends.
constexpr int kWaitSliceMs = 10000;
// `ps --wait` gives up on programs that do not end within this time.
constexpr auto kIdleTimeout = std::chrono::seconds(60);

int Usage(std::string_view line) {
    std::cerr << "usage: handheld [--root DIR] " << line << "\n";
    return kExitUsage;
}

int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

// Takes "--NAME" out of the arguments; true when it was there.
bool TakeFlag(std::vector<std::string>& args, std::string_view name) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == name) {
            args.erase(it);
            return true;
        }
    }
    return false;
}

// Takes "--NAME VALUE" (or "--NAME=VALUE") out of the arguments. A flag without its value is an
// error (nullopt in `*missing`).
std::optional<std::string> TakeOption(std::vector<std::string>& args, std::string_view name,
                                      bool* missing) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == name) {
            if (it + 1 == args.end()) {
                *missing = true;
                return std::nullopt;
            }
            std::string value = *(it + 1);
            args.erase(it, it + 2);
            return value;
        }
        const std::string prefix = std::string(name) + "=";
        if (it->starts_with(prefix)) {
            std::string value = it->substr(prefix.size());
            args.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

std::string Describe(const Json& process) {
    return process.value("program", "?") + " [pid " + std::to_string(process.value("pid", 0)) +
           "] \"" + process.value("command_line", "") + "\"";
}

// Waits for the process to end; its record, or the error.
std::expected<Json, std::string> WaitForEnd(DaemonClient& client, const Json& process) {
    const std::string path = "/api/processes/" + std::to_string(process.value("id", 0ULL)) +
                             "?wait=" + std::to_string(kWaitSliceMs);
    while (true) {
        auto answer = client.Get(path);
        if (!answer) {
            return answer;
        }
        if (!(*answer)["exit_code"].is_null()) {
            return answer;
        }
    }
}

// Prints what an action started; with `wait`, waits for each to end and prints its exit code.
int ReportStarted(std::string_view verb, DaemonClient& client, const Json& answer, bool wait) {
    const Json& started = answer["started"];
    if (!started.is_array() || started.empty()) {
        std::cout << "no program started\n";
        return kExitOk;
    }
    for (const Json& process : started) {
        if (!wait) {
            std::cout << "started " << Describe(process) << "\n";
            continue;
        }
        auto ended = WaitForEnd(client, process);
        if (!ended) {
            return Failed(verb, ended.error());
        }
        std::cout << Describe(*ended) << ": exit " << (*ended)["exit_code"].get<std::uint32_t>()
                  << "\n";
    }
    return kExitOk;
}

// Sends one request to the running device and reports what it started.
int Trigger(std::string_view verb, const std::string& path, const Json& body, bool wait) {
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(verb, client.error());
    }
    auto answer = client->Post(path, body);
    if (!answer) {
        return Failed(verb, answer.error());
    }
    return ReportStarted(verb, *client, *answer, wait);
}

std::vector<std::string> Copy(Args args) {
    return {args.begin(), args.end()};
}

std::string LastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string last;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

// Starts the daemon as a process of its own, detached from the terminal, and returns once it
// answers.
int BootDetached(int port) {
    const fs::path root = platform::DeviceRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    const fs::path log = root / "daemon.log";
    const std::string root_text = root.string();
    const std::string port_text = std::to_string(port);
    const pid_t child = fork();
    if (child < 0) {
        return Failed("boot", "cannot start the daemon process");
    }
    if (child == 0) {
        setsid();
        const int null_fd = open("/dev/null", O_RDONLY);
        const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (null_fd >= 0) {
            dup2(null_fd, STDIN_FILENO);
        }
        if (log_fd >= 0) {
            dup2(log_fd, STDOUT_FILENO);
            dup2(log_fd, STDERR_FILENO);
        }
        execl("/proc/self/exe", "handheld", "--root", root_text.c_str(), "boot", "--port",
              port_text.c_str(), "--detached-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartStopTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            const std::string reason = LastLine(log);
            return Failed("boot", "the device did not start" +
                                      (reason.empty() ? std::string() : ": " + reason) + " (see " +
                                      log.string() + ")");
        }
        if (daemon::DaemonRunning(root)) {
            if (const auto bound = daemon::ReadPort(root)) {
                DaemonClient client(*bound);
                auto status_answer = client.Get("/api/status");
                if (status_answer && status_answer->value("pid", 0L) == child) {
                    std::cout << "device running in " << root_text
                              << ": http://127.0.0.1:" << *bound << "/ (pid " << child << ", log "
                              << log.string() << ")\n";
                    return kExitOk;
                }
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return Failed("boot", "the device did not answer within " +
                              std::to_string(kStartStopTimeout.count()) + " s (see " +
                              log.string() + ")");
}

}  // namespace

int RunBoot(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool detach = TakeFlag(args, "--detach");
    const bool detached_child = TakeFlag(args, "--detached-child");
    bool missing = false;
    const auto port_text = TakeOption(args, "--port", &missing);
    if (missing || !args.empty()) {
        return Usage(kBootUsage);
    }
    int port = daemon::kDefaultPort;
    if (port_text) {
        const auto number = ParseWhole<long long>(*port_text);
        if (!number || *number < 0 || *number > 65535) {
            return Usage(kBootUsage);
        }
        port = static_cast<int>(*number);
    }
    const fs::path root = platform::DeviceRoot();
    if (daemon::DaemonRunning(root)) {
        const auto running_port = daemon::ReadPort(root);
        return Failed("boot", "a device is already running in " + root.string() +
                                  (running_port ? " (port " + std::to_string(*running_port) + ")"
                                                : std::string()));
    }
    if (detach) {
        return BootDetached(port);
    }
    return daemon::RunDaemon({root, port, /*echo=*/!detached_child});
}

int RunStop(Args args) {
    if (!args.empty()) {
        return Usage(kStopUsage);
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("stop", client.error());
    }
    if (auto answer = client->Post("/api/stop", Json::object()); !answer) {
        return Failed("stop", answer.error());
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartStopTimeout;
    while (daemon::DaemonRunning(platform::DeviceRoot())) {
        if (std::chrono::steady_clock::now() > deadline) {
            return Failed("stop", "the device did not stop within " +
                                      std::to_string(kStartStopTimeout.count()) + " s");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    std::cout << "device stopped\n";
    return kExitOk;
}

int RunStatus(Args args) {
    if (!args.empty()) {
        return Usage(kStatusUsage);
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        std::cout << "stopped: " << client.error() << "\n";
        return kExitFailed;
    }
    auto status = client->Get("/api/status");
    if (!status) {
        return Failed("status", status.error());
    }
    std::cout << "running in " << status->value("root", "?")
              << ": http://127.0.0.1:" << client->port() << "/ (pid " << status->value("pid", 0L)
              << ")\n"
              << "device time " << status->value("device_time", "?") << ", radio "
              << status->value("radio", "?") << ", " << status->value("programs", 0)
              << " program(s) running\n";
    if (const long host = status->value("auth_host_pid", 0L); host != 0) {
        std::cout << "authentication host: pid " << host << "\n";
    }
    return kExitOk;
}

int RunPs(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool wait = TakeFlag(args, "--wait");
    if (!args.empty()) {
        return Usage(kPsUsage);
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("ps", client.error());
    }
    const auto running = [](const Json& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const Json& process) { return process["exit_code"].is_null(); });
    };
    const auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
    std::expected<Json, std::string> answer;
    do {
        answer = client->Get(wait ? "/api/processes?wait=" + std::to_string(kWaitSliceMs)
                                  : "/api/processes");
        if (!answer) {
            return Failed("ps", answer.error());
        }
    } while (wait && running((*answer)["processes"]) &&
             std::chrono::steady_clock::now() < deadline);
    for (const Json& process : (*answer)["processes"]) {
        std::cout << process.value("started", "?") << " " << Describe(process) << " ("
                  << process.value("cause", "?") << "): ";
        if (process["exit_code"].is_null()) {
            std::cout << "running\n";
        } else {
            std::cout << "exit " << process["exit_code"].get<std::uint32_t>() << "\n";
        }
    }
    if (wait && running((*answer)["processes"])) {
        return Failed("ps",
                      "programs still run after " + std::to_string(kIdleTimeout.count()) + " s");
    }
    return kExitOk;
}

namespace {

// Starts PROGRAM with the rest of `args` as its command line; the started process.
std::expected<Json, std::string> StartOne(DaemonClient& client, Args args) {
    std::string command_line;
    for (std::size_t i = 1; i < args.size(); ++i) {
        command_line += (i > 1 ? " " : "") + args[i];
    }
    auto answer = client.Post("/api/run", Json{{"program", args.front()}, {"args", command_line}});
    if (!answer) {
        return answer;
    }
    return (*answer)["started"].at(0);
}

}  // namespace

int RunProgram(Args args) {
    if (args.empty() || args.front().empty()) {
        return Usage(kRunUsage);
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("run", client.error());
    }
    auto started = StartOne(*client, args);
    if (!started) {
        return Failed("run", started.error());
    }
    auto ended = WaitForEnd(*client, *started);
    if (!ended) {
        return Failed("run", ended.error());
    }
    const auto code = (*ended)["exit_code"].get<std::uint32_t>();
    if (code > 255) {
        // The host keeps 8 bits of an exit status; say the whole code.
        std::cerr << "handheld run: " << args.front() << " exit code " << code << "\n";
    }
    return static_cast<int>(code & 0xFF);
}

int StartProgram(Args args) {
    if (args.empty() || args.front().empty()) {
        return Usage(kStartUsage);
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("start", client.error());
    }
    auto started = StartOne(*client, args);
    if (!started) {
        return Failed("start", started.error());
    }
    std::cout << started->value("pid", 0L) << "\n";
    return kExitOk;
}

int RunEvent(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool wait = TakeFlag(args, "--wait");
    if (args.size() != 1) {
        return Usage(kEventUsage);
    }
    const std::string& name = args.front();
    if (name != "restart" && !daemon::PlainEventFromName(name)) {
        return Usage(kEventUsage);
    }
    return Trigger("event", "/api/event", Json{{"event", name}}, wait);
}

int RunCard(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool wait = TakeFlag(args, "--wait");
    if (args.size() != 1 || (args[0] != "insert" && args[0] != "remove")) {
        return Usage(kCardUsage);
    }
    return Trigger("card", "/api/device",
                   Json{{"action", args[0] == "insert" ? "add" : "remove"},
                        {"name", daemon::kStorageCardName}},
                   wait);
}

int RunDevice(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool wait = TakeFlag(args, "--wait");
    if (args.size() != 2 || (args[0] != "add" && args[0] != "remove")) {
        return Usage(kDeviceUsage);
    }
    if (!daemon::IsValidDeviceName(args[1])) {
        std::cerr << "handheld device: a device name is letters and digits followed by a colon "
                     "(DSK1:, WAP1:)\n";
        return Usage(kDeviceUsage);
    }
    return Trigger("device", "/api/device", Json{{"action", args[0]}, {"name", args[1]}}, wait);
}

int RunRadio(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool wait = TakeFlag(args, "--wait");
    if (args.size() == 2 && args[0] == "operator" && !wait) {
        return Trigger("radio", "/api/radio", Json{{"operator", args[1]}}, false);
    }
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) {
        return Usage(kRadioUsage);
    }
    return Trigger("radio", "/api/radio", Json{{"on", args[0] == "on"}}, wait);
}

int RunClock(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool wait = TakeFlag(args, "--wait");
    if (args.empty() && !wait) {
        if (auto client = DaemonClient::Connect()) {
            auto answer = client->Get("/api/clock");
            if (!answer) {
                return Failed("clock", answer.error());
            }
            std::cout << answer->value("device_time", "?") << "\n";
            return kExitOk;
        }
        std::cout << daemon::FormatDeviceTime(platform::clock::DeviceNowMs()) << "\n";
        return kExitOk;
    }
    if (args.size() != 2 || args[0] != "set") {
        return Usage(kClockUsage);
    }
    const auto target = daemon::ParseDeviceTime(args[1]);
    if (!target) {
        std::cerr << "handheld clock: not a time: " << args[1]
                  << " (YYYY-MM-DDTHH:MM[:SS] in local time, or ending in Z for UTC)\n";
        return Usage(kClockUsage);
    }
    if (daemon::DaemonRunning(platform::DeviceRoot())) {
        return Trigger("clock", "/api/clock", Json{{"time", args[1]}}, wait);
    }
    // A device that is off keeps its clock too: timers that pass meanwhile run at the next boot.
    const std::int64_t host_now =
        platform::clock::DeviceNowMs() - platform::clock::DeviceOffsetMs();
    if (!platform::clock::SetDeviceOffsetMs(*target - host_now)) {
        return Failed("clock",
                      "cannot write the device clock in " + platform::DeviceRoot().string());
    }
    std::cout << daemon::FormatDeviceTime(platform::clock::DeviceNowMs()) << "\n";
    return kExitOk;
}

int RunNumber(Args args) {
    // The line's own number lives in the device's phone store, so it is set with the device
    // running or not.
    if (args.empty()) {
        auto number = platform::phone::OwnNumber();
        if (!number) {
            return Failed("number", number.error());
        }
        std::cout << platform::Utf16ToUtf8(*number) << "\n";
        return kExitOk;
    }
    if (args.size() != 2 || args[0] != "set") {
        return Usage(kNumberUsage);
    }
    if (auto set = platform::phone::SetOwnNumber(platform::Utf8ToUtf16(args[1])); !set) {
        return Failed("number", set.error());
    }
    return kExitOk;
}

int RunOwner(Args raw) {
    std::vector<std::string> args = Copy(raw);
    bool missing = false;
    const auto name = TakeOption(args, "--name", &missing);
    const auto email = TakeOption(args, "--email", &missing);
    if (missing || !name || !email || args.size() != 1 || args[0] != "set") {
        return Usage(kOwnerUsage);
    }
    if (auto set = daemon::SetOwner(*name, *email); !set) {
        return Failed("owner", set.error());
    }
    return kExitOk;
}

int RunLog(Args raw) {
    std::vector<std::string> args = Copy(raw);
    const bool follow = TakeFlag(args, "--follow");
    bool missing = false;
    const auto tail_text = TakeOption(args, "--tail", &missing);
    if (missing || !args.empty()) {
        return Usage(kLogUsage);
    }
    std::size_t tail = 0;
    if (tail_text) {
        const auto number = ParseWhole<long long>(*tail_text);
        if (!number || *number < 0) {
            return Usage(kLogUsage);
        }
        tail = static_cast<std::size_t>(*number);
    }
    std::ifstream in(platform::DeviceLogPath());
    if (!in && !follow) {
        return Failed("log", "no device log in " + platform::DeviceRoot().string());
    }
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(std::move(line));
        if (tail > 0 && lines.size() > tail) {
            lines.pop_front();
        }
    }
    for (const std::string& line : lines) {
        std::cout << line << "\n";
    }
    if (!follow) {
        return kExitOk;
    }
    std::cout.flush();
    // For people watching a device: new lines as they come, until interrupted.
    std::streamoff at = 0;
    {
        std::ifstream size(platform::DeviceLogPath(), std::ios::ate);
        at = size ? static_cast<std::streamoff>(size.tellg()) : 0;
    }
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ifstream more(platform::DeviceLogPath());
        if (!more) {
            continue;
        }
        more.seekg(at);
        std::string line;
        while (std::getline(more, line)) {
            std::cout << line << "\n";
            at = more.tellg() >= 0 ? static_cast<std::streamoff>(more.tellg())
                                   : at + static_cast<std::streamoff>(line.size() + 1);
        }
        std::cout.flush();
    }
}

}  // namespace handheld
