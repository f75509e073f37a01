// The authentication host's supervisor: keeps one lasshost.exe running for the device.
//
// The host is started with the device and started again whenever it ends, however it ends; each
// new host is asked for the platform's start-up authentication event first (lass_relay.h), so
// that a lock that was pending shows its lock screen again. Meanwhile the display shows no other
// program (display_server.h), so the next host comes at once; only a host that keeps ending soon
// after its start is started again after a pause that grows, so that one that cannot run does not
// spin. The host's process is kept in a table of its own, apart from the programs that `ps`,
// `stop` and restart end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "process_table.h"

namespace handheld::daemon {

class DisplayServer;
class LassRelay;

// The pause before the next host, given how long the last one lived.
class RestartBackoff {
  public:
    static constexpr std::chrono::seconds kShortLife{1};
    static constexpr std::chrono::milliseconds kFirstPause{50};
    static constexpr std::chrono::milliseconds kLongestPause{2000};

    std::chrono::milliseconds After(std::chrono::steady_clock::duration lived);

  private:
    int short_lives_ = 0;  // in a row
};

class LassHostSupervisor {
  public:
    LassHostSupervisor(std::filesystem::path root, LassRelay& relay, DisplayServer& display);
    ~LassHostSupervisor();
    LassHostSupervisor(const LassHostSupervisor&) = delete;
    LassHostSupervisor& operator=(const LassHostSupervisor&) = delete;

    // Starts the host, and waits (bounded) until it has connected and started up: no lock is
    // pending, or its lock screen is on the screen.
    void Start();
    // Ends the host for good.
    void Stop();
    // Ends the running host and waits (bounded) as Start does for the next one.
    void Restart();
    // The running host's process id, 0 when none runs.
    DWORD Pid() const { return pid_; }

    static constexpr std::chrono::seconds kConnectTimeout{10};

  private:
    void Run();
    void WaitForHost(std::uint64_t seen, const char* what);

    std::filesystem::path root_;
    LassRelay& relay_;
    DisplayServer& display_;
    ProcessTable processes_;
    std::atomic<DWORD> pid_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace handheld::daemon
