/*
 * Starts device programs when a registered time, event or registry condition comes, passing each
 * one through ProcessTable::Start and returning the records of those that did start. A background
 * thread loops: it fires due timers, checks watched registry values, then sleeps until the next
 * timer or for at most kLightCheck, and CheckTimers can wake it early. check_mutex_ serialises
 * every look at the timers and the watch tracker, while mutex_ guards the thread's stop and wake
 * flags. Start creates the thread; Stop, also called by the destructor, joins it.
 */
#include "notification_service.h"

#include <algorithm>

#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/strings.h"

namespace handheld::daemon {

using platform::notify::TimedRegistration;

// Each registered time is read as local time and converted to device milliseconds; a time at or
// before now is due, and the later ones only feed the minimum. Example: now 1000 with timers at
// 900, 1500 and 1200 gives due {900} and next_ms 1200.
TimerPlan PlanTimers(const std::vector<TimedRegistration>& timers, std::int64_t now_ms) {
    TimerPlan plan;
    for (const TimedRegistration& timer : timers) {
        const auto at = platform::clock::FromSystemTime(timer.at, /*local=*/true);
        if (!at) {
            continue;  // a time that does not exist never comes
        }
        // Equality counts as due, so a timer set for exactly now fires in this pass instead of
        // being planned again.
        if (*at <= now_ms) {
            plan.due.push_back(timer);
        } else if (!plan.next_ms || *at < *plan.next_ms) {
            plan.next_ms = *at;
        }
    }
    return plan;
}

NotificationService::NotificationService(ProcessTable& processes, std::filesystem::path root)
    : processes_(processes), root_(std::move(root)) {}

NotificationService::~NotificationService() {
    Stop();
}

// Failed starts are dropped here, so callers only ever receive records of programs that did start.
void NotificationService::Started(std::vector<ProcessRecord>& started,
                                  std::expected<ProcessRecord, std::string> result) {
    if (result) {
        started.push_back(std::move(*result));
    }
}

std::vector<ProcessRecord> NotificationService::Start() {
    CheckWatches();  // the first look learns the values
    std::optional<std::int64_t> next;
    std::vector<ProcessRecord> started;
    {
        // Timers that came due while the device was off fire here, on the caller's thread, before
        // the loop exists, so their records reach the caller.
        std::lock_guard check(check_mutex_);
        started = FireTimers(&next);
    }
    std::lock_guard lock(mutex_);
    // Cleared so that a service stopped earlier can start again; after Stop has joined, the thread
    // is no longer joinable and a new one is created.
    stopping_ = false;
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    }
    return started;
}

void NotificationService::Stop() {
    {
        // The flag is set and the notification sent under mutex_, so the thread cannot miss it
        // between testing stopping_ and beginning to wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    // Joining outside the lock lets Run take mutex_, see stopping_ and return.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void NotificationService::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // mutex_ is released while timers fire and watches are checked, so Stop and CheckTimers
        // are not held up by slow starts; stopping_ is read again once the lock is retaken.
        lock.unlock();
        std::optional<std::int64_t> next;
        {
            std::lock_guard check(check_mutex_);
            // Records started here are not returned anywhere; the process table still holds them.
            FireTimers(&next);
        }
        CheckWatches();
        lock.lock();
        if (stopping_) {
            break;
        }
        // The device clock runs with the host clock unless it is a test's fake clock, which moves
        // only when told (CheckTimers wakes us); the light look covers everything else.
        auto wait = kLightCheck;
        if (next && !platform::clock::FakeTimeActive()) {
            // Sleeps until the next timer but for between 1 ms and kLightCheck: a timer 250 ms
            // ahead gives 250 ms, one already passed gives 1 ms, one an hour ahead gives 1000 ms.
            const std::int64_t delta = *next - platform::clock::DeviceNowMs();
            wait = std::clamp(std::chrono::milliseconds(delta), std::chrono::milliseconds(1),
                              kLightCheck);
        }
        // The predicate ends the wait at once for a CheckTimers or Stop that came before the wait
        // began; woken_ is then cleared so that one wake-up is not counted twice.
        wake_.wait_for(lock, wait, [&] { return woken_ || stopping_; });
        woken_ = false;
    }
}

std::vector<ProcessRecord> NotificationService::FireTimers(std::optional<std::int64_t>* next_ms) {
    std::vector<ProcessRecord> started;
    const TimerPlan plan =
        PlanTimers(platform::notify::TimedRegistrations(), platform::clock::DeviceNowMs());
    for (const TimedRegistration& timer : plan.due) {
        // One-shot: the registration goes before the program runs, so that a program which arms
        // the next time is not undone.
        CeRunAppAtTime(timer.app.c_str(), nullptr);
        Started(started, processes_.Start(timer.app, kTimerCommandLine, "timer"));
    }
    *next_ms = plan.next_ms;
    return started;
}

std::vector<ProcessRecord> NotificationService::CheckTimers() {
    std::vector<ProcessRecord> started;
    {
        // The next time is not used here; the thread works it out again after being woken below.
        std::lock_guard check(check_mutex_);
        std::optional<std::int64_t> next;
        started = FireTimers(&next);
    }
    std::lock_guard lock(mutex_);
    woken_ = true;
    wake_.notify_all();
    return started;
}

std::vector<ProcessRecord> NotificationService::CheckWatches() {
    std::vector<ProcessRecord> started;
    std::lock_guard check(check_mutex_);
    // Each watch the tracker returns starts its program with a command line built from the watch's
    // name.
    for (const auto& watch : watches_.Check(platform::notify::RegistryWatches())) {
        Started(started, processes_.Start(watch.app, NotifyCommandLine(watch.name),
                                          "notification " + platform::Utf16ToUtf8(watch.name)));
    }
    return started;
}

std::vector<ProcessRecord> NotificationService::RaiseEvent(DeviceEvent event,
                                                           std::u16string_view device) {
    std::string cause = "event " + std::string(EventName(event));
    if (!device.empty()) {
        cause += " " + platform::Utf16ToUtf8(device);
    }
    // Logged before any program starts, so the device log shows the event even when nothing is
    // registered for it.
    platform::AppendDeviceLog(cause);
    std::vector<ProcessRecord> started;
    const LONG number = EventNumber(event);
    const std::u16string line = EventCommandLine(event, device);
    // Every registration whose event number matches starts, each with the same command line and
    // cause.
    for (const auto& registration : platform::notify::EventRegistrations()) {
        if (registration.event == number) {
            Started(started, processes_.Start(registration.app, line, cause));
        }
    }
    return started;
}

std::vector<ProcessRecord> NotificationService::Restart() {
    platform::AppendDeviceLog("restart: ending every program");
    // The order matters: programs end first, then the hook runs, then watched values are learnt
    // again, the start-up device notification is raised and timers are checked.
    processes_.EndAll();
    EndOtherDevicePrograms(root_);
    if (restart_hook_) {
        restart_hook_();
    }
    {
        std::lock_guard check(check_mutex_);
        // A fresh tracker makes the next CheckWatches learn the values again instead of reacting
        // to what was seen before the restart.
        watches_ = WatchTracker();
    }
    CheckWatches();
    std::vector<ProcessRecord> started = RaiseEvent(DeviceEvent::kDeviceAdd, kStartupDeviceName);
    // Also wakes the timer thread, so it plans from the registrations as they stand now.
    std::vector<ProcessRecord> timed = CheckTimers();
    started.insert(started.end(), timed.begin(), timed.end());
    return started;
}

}  // namespace handheld::daemon
