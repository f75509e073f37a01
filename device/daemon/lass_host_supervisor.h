// The authentication host's supervisor: keeps one lasshost.exe running for the device.
//
// The host is started with the device and started again whenever it ends, however it ends; each
// new host raises the platform's start-up authentication event first (platform/host/lass_host.h),
// so that a lock that was pending shows its lock screen again. The host's process is kept in a
// table of its own, apart from the programs that `ps`, `stop` and restart end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "process_table.h"

namespace handheld::daemon {

class LassRelay;

class LassHostSupervisor {
  public:
    LassHostSupervisor(std::filesystem::path root, LassRelay& relay);
    ~LassHostSupervisor();
    LassHostSupervisor(const LassHostSupervisor&) = delete;
    LassHostSupervisor& operator=(const LassHostSupervisor&) = delete;

    // Starts the host, and waits (bounded) until it has connected.
    void Start();
    // Ends the host for good.
    void Stop();
    // Ends the running host and waits (bounded) until the next one has connected.
    void Restart();
    // The running host's process id, 0 when none runs.
    DWORD Pid() const { return pid_; }

    static constexpr std::chrono::seconds kConnectTimeout{10};

  private:
    void Run();

    std::filesystem::path root_;
    LassRelay& relay_;
    ProcessTable processes_;
    std::atomic<DWORD> pid_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace handheld::daemon
