/*
 * Implements the device verbs: boot, stop, status, ps, run, start, event, card, device, radio,
 * clock, number, owner and log. Each verb parses its words with CLI11 through VerbApp and
 * ParseVerb. Most connect with DaemonClient::Connect and send one JSON request; verbs that start
 * device programs share Trigger and ReportStarted, which can wait for each process through
 * repeated long-poll GETs in WaitForEnd. boot runs the daemon in this process, or forks a detached
 * copy of the tool and polls until that copy answers. clock and number also work with the device
 * off, and log reads the log file instead of asking the daemon.
 */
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
#include "verb_parser.h"

namespace handheld {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// How long the tool waits for a daemon to come up or to go away.
constexpr auto kStartStopTimeout = std::chrono::seconds(15);
// The interval between checks while boot or stop waits; over the 15 s limit that is up to 750
// checks.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// One wait request asks the daemon for this long; the tool asks again until the program ends, and
// says what the program waits for when that changes.
constexpr int kWaitSliceMs = 2000;
// The first wait is short: a program that is still running then is said to be waited for.
constexpr int kFirstWaitSliceMs = 500;
// `ps --wait` gives up on programs that do not end within this time.
constexpr auto kIdleTimeout = std::chrono::seconds(60);

// Unlike UsageError, this always exits with kExitFailed, and it prefixes the message with
// "handheld VERB:" on stderr.
int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

// Missing fields fall back to "?", 0 and "". For example,
// {"program":"calc","pid":7,"command_line":"-x"} gives: calc [pid 7] "-x".
std::string Describe(const Json& process) {
    return process.value("program", "?") + " [pid " + std::to_string(process.value("pid", 0)) +
           "] \"" + process.value("command_line", "") + "\"";
}

// Whether the device is locked: an authentication is pending (GET /api/status's "locked").
std::expected<bool, std::string> DeviceLocked(DaemonClient& client) {
    auto status = client.Get("/api/status");
    if (!status) {
        return std::unexpected(status.error());
    }
    // A status without "locked" counts as not locked.
    return status->value("locked", false);
}

// What a program that has not ended yet waits for, in words; "" for nothing worth saying.
std::string Waiting(DaemonClient& client, const Json& process, bool say_running) {
    const std::string who =
        process.value("program", "?") + " [pid " + std::to_string(process.value("pid", 0)) + "]";
    // If the status request fails, the device counts as not locked here, so the caller keeps
    // waiting instead of failing on that error.
    if (const auto locked = DeviceLocked(client); locked && *locked) {
        return who + " is waiting for the device to be unlocked";
    }
    return say_running ? who + " is still running; waiting for it to end" : std::string();
}

// Waits for the process to end; its record, or the error. A program that does not end at once is
// said (on stderr) to be waited for, and what for: always when it waits for the device to be
// unlocked, with `say_running` also when it simply runs on.
std::expected<Json, std::string> WaitForEnd(DaemonClient& client, const Json& process,
                                            bool say_running) {
    // Each process is addressed by its "id" field, not by its pid.
    const std::string path = "/api/processes/" + std::to_string(process.value("id", 0ULL));
    std::string said;
    int slice_ms = kFirstWaitSliceMs;
    while (true) {
        // Each GET asks the daemon to hold its answer for up to slice_ms, first 500 ms and then
        // 2000 ms. The loop has no deadline: it ends only when the process ends or a request
        // fails.
        auto answer = client.Get(path + "?wait=" + std::to_string(slice_ms));
        if (!answer) {
            return answer;
        }
        // A non-null exit_code marks the end, and that answer is returned as the process's final
        // record.
        if (!(*answer)["exit_code"].is_null()) {
            return answer;
        }
        // Only changes are printed. A sequence of locked, locked, unlocked, locked prints the
        // unlock message twice, because the "" in between resets `said` without printing anything.
        if (const std::string now = Waiting(client, *answer, say_running); now != said) {
            if (!now.empty()) {
                std::cerr << now << "\n";
            }
            said = now;
        }
        // Only the first request uses the short slice, so a program that ends within 500 ms is
        // never said to be waited for.
        slice_ms = kWaitSliceMs;
    }
}

// Prints what an action started; with `wait`, waits for each to end and prints its exit code.
int ReportStarted(std::string_view verb, DaemonClient& client, const Json& answer, bool wait) {
    const Json& started = answer["started"];
    // A missing or non-array "started" counts as nothing started, and the exit status is still 0.
    if (!started.is_array() || started.empty()) {
        std::cout << "no program started\n";
        return kExitOk;
    }
    for (const Json& process : started) {
        if (!wait) {
            std::cout << "started " << Describe(process) << "\n";
            continue;
        }
        // Processes are waited for one after another, in the daemon's order. The first error stops
        // the loop, and the processes after it go unreported.
        auto ended = WaitForEnd(client, process, /*say_running=*/true);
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
    // Each trigger connects anew, so with the device off it fails with Connect's "start it with:
    // handheld boot" message.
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

// Returns the last non-empty line, or "" for a missing or empty file. The detached boot uses it to
// show why the daemon died.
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
    // Both strings are built before fork, so the child only calls setsid, open, dup2, execl and
    // _exit before replacing itself.
    const std::string root_text = root.string();
    const std::string port_text = std::to_string(port);
    const pid_t child = fork();
    if (child < 0) {
        return Failed("boot", "cannot start the daemon process");
    }
    if (child == 0) {
        // A new session detaches the child from the terminal, so closing the terminal does not
        // take the daemon with it.
        setsid();
        const int null_fd = open("/dev/null", O_RDONLY);
        const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // stdin comes from /dev/null, and stdout and stderr are appended to daemon.log. If an open
        // fails, that stream stays as inherited.
        if (null_fd >= 0) {
            dup2(null_fd, STDIN_FILENO);
        }
        if (log_fd >= 0) {
            dup2(log_fd, STDOUT_FILENO);
            dup2(log_fd, STDERR_FILENO);
        }
        // Re-executes the running binary through the Linux /proc/self/exe link. The root is passed
        // explicitly so the child uses the same one, and --detached-child makes RunBoot switch
        // echo off.
        execl("/proc/self/exe", "handheld", "--root", root_text.c_str(), "boot", "--port",
              port_text.c_str(), "--detached-child", static_cast<char*>(nullptr));
        // Reached only if execl fails. The parent then sees the child exit in waitpid and reports
        // the log's last line.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartStopTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG keeps the loop polling. A child that has already exited means the daemon failed
        // before answering.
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
                // Success requires that the daemon answering on the port reports the forked
                // child's pid, so an answer from any other process on a port read from the root is
                // not taken as this boot.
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

// --detach forks a background copy through BootDetached; without it the daemon runs in this
// process until it stops. The hidden --detached-child flag is meant only for that forked copy.
int RunBoot(Args args) {
    auto app = VerbApp("boot", kBootUsage, "Start the device (in the foreground, or --detach)");
    bool detach = false;
    bool detached_child = false;
    int port = daemon::kDefaultPort;
    app->add_flag("--detach", detach,
                  "run the device in the background and return once it answers");
    // How a detached device's own process is started (BootDetached).
    app->add_flag("--detached-child", detached_child)->group("");
    app->add_option("--port", port, "the port of its page and API on 127.0.0.1 (0: any free one)")
        ->check(kWholeNumber)
        ->check(CLI::Range(0, 65535));
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    const fs::path root = platform::DeviceRoot();
    // A running device is refused, and its port is named when it can be read.
    if (daemon::DaemonRunning(root)) {
        const auto running_port = daemon::ReadPort(root);
        return Failed("boot", "a device is already running in " + root.string() +
                                  (running_port ? " (port " + std::to_string(*running_port) + ")"
                                                : std::string()));
    }
    if (detach) {
        return BootDetached(port);
    }
    // Echo is off for the detached child, whose output already goes to daemon.log.
    return daemon::RunDaemon({root, port, /*echo=*/!detached_child});
}

int RunStop(Args args) {
    auto app = VerbApp("stop", kStopUsage, "Stop the running device");
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("stop", client.error());
    }
    // The answer to /api/stop does not by itself mean the daemon is gone, so the root is polled
    // until DaemonRunning is false or 15 s pass.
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
    auto app = VerbApp("status", kStatusUsage,
                       "Whether the device runs, where, and whether it is locked (exit 1: it does "
                       "not run)");
    bool json = false;
    app->add_flag("--json", json,
                  "as JSON: {\"running\", \"root\", \"locked\", ...} (GET /api/status and more)");
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    auto client = DaemonClient::Connect();
    // A device that is not running is reported on stdout, in JSON with Connect's reason as "why"
    // or as a "stopped:" line, with exit 1.
    if (!client) {
        if (json) {
            std::cout << Json{{"running", false},
                              {"root", platform::DeviceRoot().string()},
                              {"why", client.error()}}
                             .dump(2)
                      << "\n";
        } else {
            std::cout << "stopped: " << client.error() << "\n";
        }
        return kExitFailed;
    }
    auto status = client->Get("/api/status");
    if (!status) {
        return Failed("status", status.error());
    }
    const bool locked = status->value("locked", false);
    if (json) {
        // The JSON is the daemon's status with "running" and the client's port added.
        Json out = *status;
        out["running"] = true;
        out["port"] = client->port();
        std::cout << out.dump(2) << "\n";
        return kExitOk;
    }
    std::cout << "running in " << status->value("root", "?")
              << ": http://127.0.0.1:" << client->port() << "/ (pid " << status->value("pid", 0L)
              << ")\n"
              << (locked ? "locked: an authentication is pending" : "not locked") << "\n"
              << "device time " << status->value("device_time", "?") << ", radio "
              << status->value("radio", "?") << ", " << status->value("programs", 0)
              << " program(s) running\n";
    // The authentication host line appears only when the daemon reports a non-zero pid.
    if (const long host = status->value("auth_host_pid", 0L); host != 0) {
        std::cout << "authentication host: pid " << host << "\n";
    }
    return kExitOk;
}

int RunPs(Args args) {
    auto app = VerbApp("ps", kPsUsage, "The programs the device started, running and ended");
    bool wait = false;
    bool json = false;
    app->add_flag("--wait", wait, "first wait until no program runs (at most 60 s)");
    app->add_flag("--json", json, "as JSON: {\"processes\": [process]} (GET /api/processes)");
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("ps", client.error());
    }
    // A process whose exit_code is null still runs.
    const auto running = [](const Json& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const Json& process) { return process["exit_code"].is_null(); });
    };
    const auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
    std::expected<Json, std::string> answer;
    // Without --wait, one plain GET is made. With --wait, each GET asks the daemon to hold up to 2
    // s, and the loop repeats while any process runs and the 60 s deadline is ahead.
    do {
        answer = client->Get(wait ? "/api/processes?wait=" + std::to_string(kWaitSliceMs)
                                  : "/api/processes");
        if (!answer) {
            return Failed("ps", answer.error());
        }
    } while (wait && running((*answer)["processes"]) &&
             std::chrono::steady_clock::now() < deadline);
    if (json) {
        std::cout << answer->dump(2) << "\n";
    } else {
        for (const Json& process : (*answer)["processes"]) {
            std::cout << process.value("started", "?") << " " << Describe(process) << " ("
                      << process.value("cause", "?") << "): ";
            if (process["exit_code"].is_null()) {
                std::cout << "running\n";
            } else {
                std::cout << "exit " << process["exit_code"].get<std::uint32_t>() << "\n";
            }
        }
    }
    // Even on timeout the last list is printed first; the failure exit follows it.
    if (wait && running((*answer)["processes"])) {
        return Failed("ps",
                      "programs still run after " + std::to_string(kIdleTimeout.count()) + " s");
    }
    return kExitOk;
}

namespace {

// Starts PROGRAM with the rest of `words` as its command line; the started process.
std::expected<Json, std::string> StartOne(DaemonClient& client,
                                          const std::vector<std::string>& words) {
    // The words after the program are joined with single spaces, so {"calc","-a","b c"} becomes
    // the command line "-a b c" and inner spaces are not quoted.
    std::string command_line;
    for (std::size_t i = 1; i < words.size(); ++i) {
        command_line += (i > 1 ? " " : "") + words[i];
    }
    auto answer = client.Post("/api/run", Json{{"program", words.front()}, {"args", command_line}});
    if (!answer) {
        return answer;
    }
    // The first entry of "started" is taken as the process of the program just run.
    return (*answer)["started"].at(0);
}

// The words of `run` and `start`: PROGRAM and its arguments, given to it as they are (its own
// options included); nullopt when the verb is done (help, bad words: `*exit`).
std::optional<std::vector<std::string>> ProgramLine(std::string_view verb, std::string_view usage,
                                                    std::string_view summary, Args args,
                                                    int* exit) {
    auto app = VerbApp(verb, usage, summary);
    // As a prefix command, everything from the first positional on is left unparsed in
    // remaining(), so the program's own options reach it unchanged.
    app->prefix_command();
    if (auto done = ParseVerb(*app, args)) {
        *exit = *done;
        return std::nullopt;
    }
    std::vector<std::string> words = app->remaining();
    // The first word must name a program, so `run -x` fails with "not a program: -x" and a bare
    // `run` fails with "which program?".
    if (words.empty() || words.front().empty() || words.front().starts_with("-")) {
        *exit =
            UsageError(usage, words.empty() ? "which program?" : "not a program: " + words.front());
        return std::nullopt;
    }
    return words;
}

}  // namespace

int RunProgram(Args args) {
    int exit = kExitOk;
    const auto words = ProgramLine(
        "run", kRunUsage,
        "Start a program of the device with ARGS as its command line, wait for its end and exit "
        "with its exit code",
        args, &exit);
    if (!words) {
        return exit;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("run", client.error());
    }
    auto started = StartOne(*client, *words);
    if (!started) {
        return Failed("run", started.error());
    }
    // `run` is waiting by nature: it speaks up only when the program waits for the unlock.
    auto ended = WaitForEnd(*client, *started, /*say_running=*/false);
    if (!ended) {
        return Failed("run", ended.error());
    }
    const auto code = (*ended)["exit_code"].get<std::uint32_t>();
    // Only the low 8 bits can be an exit status: a code of 256 exits 0, so the whole code is also
    // printed to stderr.
    if (code > 255) {
        // The host keeps 8 bits of an exit status; say the whole code.
        std::cerr << "handheld run: " << words->front() << " exit code " << code << "\n";
    }
    return static_cast<int>(code & 0xFF);
}

int StartProgram(Args args) {
    int exit = kExitOk;
    const auto words = ProgramLine(
        "start", kStartUsage,
        "Start a program of the device with ARGS as its command line, print its process id, do "
        "not wait",
        args, &exit);
    if (!words) {
        return exit;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("start", client.error());
    }
    auto started = StartOne(*client, *words);
    if (!started) {
        return Failed("start", started.error());
    }
    // Only the pid is printed, so scripts can capture it.
    std::cout << started->value("pid", 0L) << "\n";
    return kExitOk;
}

namespace {

void AddWait(CLI::App& app, bool& wait) {
    app.add_flag("--wait", wait,
                 "wait for the programs it starts to end, saying what each waits for (the device "
                 "to be unlocked ...), and print their exit codes");
}

}  // namespace

int RunEvent(Args args) {
    auto app = VerbApp("event", kEventUsage, "Raise a platform event");
    std::string name;
    bool wait = false;
    app->add_option("EVENT", name, "the event")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& event) -> std::string {
                // In CLI11 an empty string means valid. "restart" is accepted besides the names
                // PlainEventFromName knows.
                return event == "restart" || daemon::PlainEventFromName(event)
                           ? std::string()
                           : "no event " + event;
            },
            "wake|sync-end|net-disconnect|rs232|restart"));
    AddWait(*app, wait);
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    return Trigger("event", "/api/event", Json{{"event", name}}, wait);
}

int RunCard(Args args) {
    auto app = VerbApp("card", kCardUsage, "Insert or remove the storage card (DSK1:)");
    std::string action;
    bool wait = false;
    app->add_option("ACTION", action, "insert or remove")
        ->required()
        ->check(CLI::IsMember({"insert", "remove"}));
    AddWait(*app, wait);
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    return Trigger(
        "card", "/api/device",
        Json{{"action", action == "insert" ? "add" : "remove"}, {"name", daemon::kStorageCardName}},
        wait);
}

int RunDevice(Args args) {
    auto app = VerbApp("device", kDeviceUsage, "Add or remove a device (DSK1:, WAP1: ...)");
    std::string action;
    std::string name;
    bool wait = false;
    app->add_option("ACTION", action, "add or remove")
        ->required()
        ->check(CLI::IsMember({"add", "remove"}));
    app->add_option("NAME", name, "letters and digits followed by a colon (DSK1:, WAP1:)")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& device) -> std::string {
                // IsValidDeviceName checks the name in the tool itself, so a malformed name is a
                // usage error before any request.
                return daemon::IsValidDeviceName(device)
                           ? std::string()
                           : "a device name is letters and digits followed by a colon (DSK1:, "
                             "WAP1:)";
            },
            "NAME"));
    AddWait(*app, wait);
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    return Trigger("device", "/api/device", Json{{"action", action}, {"name", name}}, wait);
}

int RunRadio(Args args) {
    auto app = VerbApp("radio", kRadioUsage, "Switch the phone radio, name the operator");
    app->require_subcommand(1);
    bool wait = false;
    std::string operator_name;
    CLI::App* on = app->add_subcommand("on", "switch the radio on");
    CLI::App* off = app->add_subcommand("off", "switch the radio off");
    AddWait(*on, wait);
    AddWait(*off, wait);
    CLI::App* op = app->add_subcommand("operator", "name the network operator");
    op->add_option("NAME", operator_name, "the operator's name")->required();
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    // Setting the operator never waits. Since one subcommand is required, any other case is on or
    // off, and on->parsed() false means off.
    if (op->parsed()) {
        return Trigger("radio", "/api/radio", Json{{"operator", operator_name}}, false);
    }
    return Trigger("radio", "/api/radio", Json{{"on", on->parsed()}}, wait);
}

int RunClock(Args args) {
    auto app = VerbApp("clock", kClockUsage, "Show or set the device clock");
    bool wait = false;
    std::string time_text;
    CLI::App* set = app->add_subcommand("set", "set the device clock");
    set->add_option("ISO-TIME", time_text,
                    "YYYY-MM-DDTHH:MM[:SS] in local time, or ending in Z for UTC")
        ->required();
    AddWait(*set, wait);
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    if (!set->parsed()) {
        // When Connect fails for any reason, the time is computed locally from the device clock
        // seam instead of asked of the daemon.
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
    // The time is checked here even when the daemon runs, so a malformed time is always a usage
    // error. The daemon is still sent the original text.
    const auto target = daemon::ParseDeviceTime(time_text);
    if (!target) {
        return UsageError(kClockUsage, "not a time: " + time_text +
                                           " (YYYY-MM-DDTHH:MM[:SS] in local time, or ending in "
                                           "Z for UTC)");
    }
    if (daemon::DaemonRunning(platform::DeviceRoot())) {
        return Trigger("clock", "/api/clock", Json{{"time", time_text}}, wait);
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
    auto app = VerbApp("number", kNumberUsage, "Show or set the phone line's own number");
    std::string number;
    CLI::App* set = app->add_subcommand("set", "set the line's own number");
    set->add_option("NUMBER", number, "the number")->required();
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    // The line's own number lives in the device's phone store, so it is set with the device
    // running or not.
    if (!set->parsed()) {
        // Read through the phone store directly, not through the daemon; the number is stored as
        // UTF-16 and printed as UTF-8.
        auto own = platform::phone::OwnNumber();
        if (!own) {
            return Failed("number", own.error());
        }
        std::cout << platform::Utf16ToUtf8(*own) << "\n";
        return kExitOk;
    }
    if (auto done = platform::phone::SetOwnNumber(platform::Utf8ToUtf16(number)); !done) {
        return Failed("number", done.error());
    }
    return kExitOk;
}

int RunOwner(Args args) {
    auto app = VerbApp("owner", kOwnerUsage, "Set the owner record of the control panel");
    app->require_subcommand(1);
    std::string name;
    std::string email;
    CLI::App* set = app->add_subcommand("set", "set the owner's name and e-mail address");
    set->add_option("--name", name, "the owner's name")->required();
    set->add_option("--email", email, "the owner's e-mail address")->required();
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    // Written directly through daemon::SetOwner rather than through a request to the running
    // daemon.
    if (auto done = daemon::SetOwner(name, email); !done) {
        return Failed("owner", done.error());
    }
    return kExitOk;
}

int RunLog(Args args) {
    auto app = VerbApp("log", kLogUsage, "Show the device log");
    // A tail of 0, the default, keeps every line.
    std::size_t tail = 0;
    bool follow = false;
    bool json = false;
    app->add_option("--tail", tail, "only the last N lines")->check(kCount);
    auto* follow_flag =
        app->add_flag("--follow", follow, "then print new lines as they come, until interrupted");
    // --json with --follow is refused at parse time, since a JSON document cannot grow line by
    // line.
    app->add_flag("--json", json, "as JSON: {\"lines\": [\"...\"]}")->excludes(follow_flag);
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    std::ifstream in(platform::DeviceLogPath());
    // Without --follow a missing log is an error. With it, the file is awaited: nothing is read
    // now, and following starts at offset 0.
    if (!in && !follow) {
        return Failed("log", "no device log in " + platform::DeviceRoot().string());
    }
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(std::move(line));
        // The deque holds at most `tail` lines: with --tail 2 over a, b, c it ends holding b and
        // c.
        if (tail > 0 && lines.size() > tail) {
            lines.pop_front();
        }
    }
    if (json) {
        Json out{{"lines", Json::array()}};
        for (const std::string& line : lines) {
            out["lines"].push_back(line);
        }
        // With the replace handler, invalid UTF-8 in a log line is replaced instead of making dump
        // throw.
        std::cout << out.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        return kExitOk;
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
        // Following starts from the file's size, measured by opening it at its end.
        std::ifstream size(platform::DeviceLogPath(), std::ios::ate);
        at = size ? static_cast<std::streamoff>(size.tellg()) : 0;
    }
    // This loop never returns; the verb ends only when the process is interrupted.
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The file is reopened every 200 ms, so a log that is missing at first or appears later is
        // picked up, and reading resumes at `at`.
        std::ifstream more(platform::DeviceLogPath());
        if (!more) {
            continue;
        }
        more.seekg(at);
        std::string line;
        while (std::getline(more, line)) {
            std::cout << line << "\n";
            // tellg is -1 once getline hits end of file on a last line without a newline; `at`
            // then advances by the line's length plus one.
            at = more.tellg() >= 0 ? static_cast<std::streamoff>(more.tellg())
                                   : at + static_cast<std::streamoff>(line.size() + 1);
        }
        std::cout.flush();
    }
}

}  // namespace handheld
