#include "lass_host_supervisor.h"

#include <signal.h>

#include <cstdlib>

#include "daemon.h"
#include "lass_relay.h"
#include "platform/host/device_log.h"
#include "platform/host/process.h"

namespace handheld::daemon {
namespace {

constexpr char16_t kHostProgram[] = u"lasshost.exe";
// A host that ends this soon after its start waits this long before the next one, so that a host
// that cannot run does not spin.
constexpr std::chrono::seconds kShortLife{1};
constexpr std::chrono::milliseconds kRetryPause{500};

// The host comes with the platform, not with the suite: a device run from the build tree finds it
// among the build's programs.
void FindHostProgram() {
    if (platform::ResolveProgram(kHostProgram)) {
        return;
    }
    std::string path = HANDHELD_PROGRAM_DIR;
    if (const char* current = std::getenv("HANDHELD_PROGRAM_PATH");
        current != nullptr && *current != '\0') {
        path = std::string(current) + ":" + path;
    }
    setenv("HANDHELD_PROGRAM_PATH", path.c_str(), 1);
}

}  // namespace

LassHostSupervisor::LassHostSupervisor(std::filesystem::path root, LassRelay& relay)
    : root_(std::move(root)), relay_(relay) {}

LassHostSupervisor::~LassHostSupervisor() {
    Stop();
}

void LassHostSupervisor::Start() {
    FindHostProgram();
    const std::uint64_t seen = relay_.HostsSeen();
    thread_ = std::thread([this] { Run(); });
    if (!relay_.WaitForHost(seen, kConnectTimeout)) {
        DaemonLog(root_, "the authentication host has not connected yet");
    }
}

void LassHostSupervisor::Run() {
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
            std::optional<ProcessRecord> ended;
            do {
                ended = processes_.WaitFor(started->id, std::chrono::milliseconds(500));
            } while (ended && !ended->exit_code);
            pid_ = 0;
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
        std::unique_lock lock(mutex_);
        if (std::chrono::steady_clock::now() - began < kShortLife || !started) {
            wake_.wait_for(lock, kRetryPause, [this] { return stopping_; });
        }
    }
}

void LassHostSupervisor::Restart() {
    const std::uint64_t seen = relay_.HostsSeen();
    if (const DWORD pid = pid_; pid != 0) {
        kill(static_cast<pid_t>(pid), SIGKILL);
    }
    if (!relay_.WaitForHost(seen, kConnectTimeout)) {
        DaemonLog(root_, "the authentication host has not connected again yet");
    }
}

void LassHostSupervisor::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
    }
    wake_.notify_all();
    processes_.Close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace handheld::daemon
