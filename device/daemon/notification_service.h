// The device's notification service: starts the programs registered with CeRunAppAtEvent,
// CeRunAppAtTime and RegistryNotifyApp when their event, time or registry condition comes.
//
// Registrations are read from the device registry at the moment they are needed, so a program
// that registers or unregisters is obeyed at once. Timers are kept by one thread that sleeps until
// the next due time on the device clock (or until told the clock moved), with a light look every
// second for changes other processes make (clock offset, watched values).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "device_events.h"
#include "process_table.h"
#include "registry_watch.h"

namespace handheld::daemon {

// The timers due at `now_ms` (device clock) and the earliest one still to come.
struct TimerPlan {
    std::vector<platform::notify::TimedRegistration> due;
    std::optional<std::int64_t> next_ms;
};
TimerPlan PlanTimers(const std::vector<platform::notify::TimedRegistration>& timers,
                     std::int64_t now_ms);

class NotificationService {
  public:
    NotificationService(ProcessTable& processes, std::filesystem::path root);
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Learns the watched values, runs the timers that came due while the device was off, and
    // starts the timer thread.
    std::vector<ProcessRecord> Start();
    void Stop();

    // Starts every program registered for the event.
    std::vector<ProcessRecord> RaiseEvent(DeviceEvent event, std::u16string_view device = {});
    // Starts the programs whose registry condition has just come true.
    std::vector<ProcessRecord> CheckWatches();
    // Starts the programs whose time has come, and wakes the timer thread to plan again; call it
    // whenever the device clock moved.
    std::vector<ProcessRecord> CheckTimers();
    // The device restarts: every program ends, the start-up device notification comes, watched
    // values are learnt afresh and timers are read again.
    std::vector<ProcessRecord> Restart();
    // Runs during Restart, once the programs have ended and before the start-up notification
    // (the authentication host restarts there).
    void SetRestartHook(std::function<void()> hook) { restart_hook_ = std::move(hook); }

    // How long the timer thread waits at most between two looks (host time).
    static constexpr std::chrono::milliseconds kLightCheck{1000};

  private:
    void Run();
    std::vector<ProcessRecord> FireTimers(std::optional<std::int64_t>* next_ms);
    void Started(std::vector<ProcessRecord>& started,
                 std::expected<ProcessRecord, std::string> result);

    ProcessTable& processes_;
    std::filesystem::path root_;
    std::mutex check_mutex_;  // one look at the timers or watches at a time
    WatchTracker watches_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
    std::function<void()> restart_hook_;
};

}  // namespace handheld::daemon
