#include "daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include "api.h"
#include "api_server.h"
#include "screen_streams.h"
#include "installed_programs.h"
#include "program_folder_watch.h"
#include "telephone_switch.h"
#include "lass_host_supervisor.h"
#include "routes.h"
#include "device_socket_server.h"
#include "display_server.h"
#include "lass_relay.h"
#include "device_state.h"
#include "device_time.h"
#include "notification_service.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/process.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "process_table.h"
#include "root_lock.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;

bool echo_log = true;

// Nothing the API takes comes near this; a larger body is refused unread.
constexpr std::size_t kLongestRequest = 64 * 1024;
// Open pages of the device at once (each holds one screen stream).
constexpr std::size_t kMostScreenStreams = 64;

// The stop signals are caught by a handler that writes the signal's number to a pipe, which the
// main thread reads. Caught (unlike blocked or ignored) signals are back to their defaults in the
// programs the device starts, so those stay stoppable as any program is.
int stop_pipe[2] = {-1, -1};

void OnStopSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = write(stop_pipe[1], &byte, 1);
    (void)written;
}

// A write to a connection the tool has closed must fail with EPIPE, not end the daemon.
void OnBrokenPipe(int) {}

bool CatchStopSignals() {
    if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
    action.sa_handler = OnBrokenPipe;
    sigaction(SIGPIPE, &action, nullptr);
    return true;
}

int WaitForStopSignal() {
    unsigned char byte = 0;
    while (true) {
        const ssize_t got = read(stop_pipe[0], &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && errno != EINTR) {
            return SIGTERM;
        }
    }
}

// A status check by another tool holds the lock for an instant; do not take that for a daemon.
std::optional<RootLock> AcquireRoot(const fs::path& root) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (auto lock = RootLock::TryAcquire(root)) {
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace

void DaemonLog(const fs::path& root, std::string_view text) {
    // A request's path is the client's text: its line breaks and NULs must not reach the log raw.
    const std::string escaped = platform::EscapeLogText(text);
    platform::AppendLogLine(root / "daemon.log", FormatDeviceTime(platform::clock::DeviceNowMs()) +
                                                     " [" + std::to_string(getpid()) + "] " +
                                                     escaped + "\n");
    if (echo_log) {
        std::cerr << "handheld: " << escaped << "\n";
    }
}

int RunDaemon(const DaemonOptions& options) {
    echo_log = options.echo;
    const fs::path& root = options.root;
    // The root holds the registry (whose stored password is reversible) and the logs: it is the
    // owner's alone. Every file the daemon and the programs it starts create is owner-only, and a
    // root or log made before this point (by `boot --detach`) is made so too.
    umask(077);
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::permissions(root, fs::perms::owner_all, ec);
    fs::permissions(root / "daemon.log", fs::perms::owner_read | fs::perms::owner_write, ec);
    auto lock = AcquireRoot(root);
    if (!lock) {
        const auto port = ReadPort(root);
        std::cerr << "handheld: a device is already running in " << root.string();
        if (port) {
            std::cerr << " (port " << *port << ")";
        }
        std::cerr << "\n";
        return 1;
    }
    // A port file left by a daemon that crashed must not send the tool to somebody else's port.
    RemovePort(root);
    if (auto hive = platform::registry::CheckHive(); !hive) {
        DaemonLog(root, "cannot boot: " + hive.error());
        return 1;
    }

    // Also undoes an inherited "ignore" (a shell's background job), so Ctrl-C reaches us.
    if (!CatchStopSignals()) {
        DaemonLog(root, "cannot boot: no pipe for the stop signals");
        return 1;
    }

    ApiServer server(ApiServerLimits{.longest_request = kLongestRequest},
                     [&root](std::string_view line) { DaemonLog(root, line); });
    const int port = server.BindLoopback(options.port);
    if (port <= 0) {
        DaemonLog(root, "cannot boot: port " + std::to_string(options.port) +
                            " on 127.0.0.1 is in use (choose another with --port)");
        return 1;
    }

    DisplayServer display;
    LassRelay lass;
    TelephoneSwitch phone;
    ScreenStreams streams(display, kMostScreenStreams);
    DeviceSocketServer device_socket(root, display, lass, phone);
    if (std::string error; !device_socket.Start(&error)) {
        DaemonLog(root, "cannot boot: " + error);
        return 1;
    }
    ProcessTable processes;
    NotificationService notifications(processes, root);
    // While an authentication is pending, the screen is the authentication host's alone.
    lass.OnPendingChange([&display](bool pending) { display.SetAuthenticationPending(pending); });
    LassHostSupervisor lass_host(root, lass, display);
    // The Start screen lists the installed programs and starts them as the API's run does.
    InstalledPrograms installed(platform::ProgramFolder());
    display.SetStartScreen(
        [&installed] { return installed.List(); },
        [&processes](const std::string& program) -> std::expected<nlohmann::json, std::string> {
            auto started = processes.Start(platform::Utf8ToUtf16(program), u"", "start screen");
            if (!started) {
                return std::unexpected(started.error());
            }
            return ProcessJson(*started);
        });
    display.RefreshStartScreen();
    ProgramFolderWatch program_folder(platform::ProgramFolder(),
                                      [&display] { display.RefreshStartScreen(); });
    if (std::string error; !program_folder.Start(&error)) {
        // The screen still follows the folder at every request; only the page's live view waits.
        DaemonLog(root, error);
    }
    notifications.SetRestartHook([&lass_host] { lass_host.Restart(); });
    DeviceContext context{.root = root,
                          .port = port,
                          .processes = processes,
                          .notifications = notifications,
                          .display = display,
                          .phone = phone,
                          .request_stop = [] { kill(getpid(), SIGTERM); },
                          .lass_host = &lass_host,
                          .streams = &streams};

    platform::AppendDeviceLog("boot");
    ApplyFactoryDefaults();
    notifications.Start();
    lass_host.Start();
    server.Start([&context](http::Request& request, http::Response& response) {
        AnswerRequest(context, request, response);
        DaemonLog(context.root,
                  request.method + " " + request.path + " " + std::to_string(response.status));
    });
    WritePort(root, port);
    DaemonLog(root, "device running in " + root.string() +
                        ", API on http://127.0.0.1:" + std::to_string(port) + "/");

    const int signal_number = WaitForStopSignal();
    DaemonLog(root, std::string("stopping (") + strsignal(signal_number) + ")");

    // Programs end first, so that requests waiting for one are answered and the API can close.
    program_folder.Stop();
    lass_host.Stop();
    notifications.Stop();
    processes.Close();
    EndOtherDevicePrograms(root);
    lass.Close();
    display.Close();
    device_socket.Stop();
    server.Close();
    RemovePort(root);
    platform::AppendDeviceLog("stopped");
    DaemonLog(root, "stopped");
    return 0;
}

}  // namespace handheld::daemon
