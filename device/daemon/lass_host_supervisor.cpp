/*
 * Keeps one authentication host process running on a background thread and starts it again
 * whenever it ends, pausing as RestartBackoff says. Start and Restart wait until the relay has
 * seen a new host connect and the display shows it started. Run publishes the host's pid to pid_
 * and the display; Restart kills that pid, and the loop starts the next host. stopping_, guarded
 * by mutex_ and signalled through wake_, ends the loop, also during a pause.
 */
#include "lass_host_supervisor.h"

#include <signal.h>

#include <cstdlib>

#include "daemon.h"
#include "display_server.h"
#include "lass_relay.h"
#include "platform/host/device_log.h"
#include "platform/host/process.h"

namespace handheld::daemon {
namespace {

constexpr char16_t kHostProgram[] = u"lasshost.exe";

// The host and the stock plugin come with the platform, in the platform's folder of the build. The
// device's programs find them there after their own folders, and find nothing else of the build:
// its test programs only on a path that the tests set.
void PutPlatformOnProgramPath() {
    // Existing paths keep priority: the platform folder is appended after a colon, so "/a" becomes
    // "/a:" plus the platform folder, and an unset or empty variable gives the platform folder
    // alone.
    std::string path;
    if (const char* current = std::getenv("HANDHELD_PROGRAM_PATH");
        current != nullptr && *current != '\0') {
        path = std::string(current) + ":";
    }
    path += HANDHELD_PLATFORM_DIR;
    setenv("HANDHELD_PROGRAM_PATH", path.c_str(), 1);
}

}  // namespace

// From the second short life in a row the pause doubles: the first short life gives 0, then 50,
// 100, 200 ms and so on, capped at 2000 ms from the eighth; a life of a second or more resets the
// count and gives 0.
std::chrono::milliseconds RestartBackoff::After(std::chrono::steady_clock::duration lived) {
    if (lived >= kShortLife) {
        short_lives_ = 0;
        return std::chrono::milliseconds{0};
    }
    ++short_lives_;
    if (short_lives_ == 1) {
        return std::chrono::milliseconds{0};
    }
    std::chrono::milliseconds pause = kFirstPause;
    for (int i = 2; i < short_lives_ && pause < kLongestPause; ++i) {
        pause *= 2;
    }
    return std::min(pause, kLongestPause);
}

LassHostSupervisor::LassHostSupervisor(std::filesystem::path root, LassRelay& relay,
                                       DisplayServer& display)
    : root_(std::move(root)), relay_(relay), display_(display) {
    PutPlatformOnProgramPath();
}

LassHostSupervisor::~LassHostSupervisor() {
    Stop();
}

void LassHostSupervisor::Start() {
    // The count is taken before the thread starts, so a host that connects at once still counts as
    // new.
    const std::uint64_t seen = relay_.HostsSeen();
    thread_ = std::thread([this] { Run(); });
    WaitForHost(seen, "yet");
}

void LassHostSupervisor::WaitForHost(std::uint64_t seen, const char* what) {
    // One deadline covers both waits: the display wait gets whatever time the connection left,
    // never less than zero.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    if (!relay_.WaitForHost(seen, kConnectTimeout)) {
        DaemonLog(root_, std::string("the authentication host has not connected ") + what);
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!display_.WaitForAuthenticationScreen(std::max(left, std::chrono::milliseconds{0}))) {
        DaemonLog(root_, std::string("the authentication host has not started up ") + what);
    }
}

void LassHostSupervisor::Run() {
    RestartBackoff backoff;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        const auto began = std::chrono::steady_clock::now();
        auto started = processes_.Start(kHostProgram, u"", "authentication host");
        if (started) {
            pid_ = started->pid;
            display_.SetAuthenticationHost(static_cast<long>(started->pid));
            std::optional<ProcessRecord> ended;
            do {
                // Polls every half second; the loop ends once the record carries an exit code or
                // no record comes back.
                ended = processes_.WaitFor(started->id, std::chrono::milliseconds(500));
            } while (ended && !ended->exit_code);
            pid_ = 0;
            display_.SetAuthenticationHost(0);
            // After a Stop, the ended host is neither logged nor replaced.
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            DaemonLog(root_, "the authentication host ended (exit " +
                                 std::to_string(ended ? ended->exit_code.value_or(0) : 0) +
                                 "); starting it again");
        } else {
            DaemonLog(root_, started.error());
        }
        // A host that failed to start counts as a life of zero, so repeated failures back off like
        // quick crashes.
        const auto pause = backoff.After(started ? std::chrono::steady_clock::now() - began
                                                 : std::chrono::steady_clock::duration{0});
        std::unique_lock lock(mutex_);
        if (pause.count() > 0) {
            // The pause waits on wake_, so Stop cuts it short.
            wake_.wait_for(lock, pause, [this] { return stopping_; });
        }
    }
}

void LassHostSupervisor::Restart() {
    const std::uint64_t seen = relay_.HostsSeen();
    // Killing the host makes Run see it end and start the next one, whose connection WaitForHost
    // awaits against the count taken before the kill.
    if (const DWORD pid = pid_; pid != 0) {
        kill(static_cast<pid_t>(pid), SIGKILL);
    }
    WaitForHost(seen, "again yet");
}

void LassHostSupervisor::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
    }
    // A second Stop returns at once; the first wakes any pause and closes the process table before
    // joining the thread.
    wake_.notify_all();
    processes_.Close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace handheld::daemon
