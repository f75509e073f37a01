// lasshost.exe, the device's authentication host: the one process where the active plugin runs.
//
// It keeps the plugin loaded from one verification to the next (so the plugin's own state, such
// as its failed-attempts count, lives on), runs the verifications that the device's programs ask
// for one at a time in the order they came, and shows the plugin's windows through the display
// link. The device asks each host first for the platform's start-up event
// (platform/host/lass_host.h): a lock left pending by a host that was killed, or by a device that
// went off, comes back on the screen before anything else is answered. It lives as long as the
// device's daemon: when the daemon goes, it goes too, leaving the lock record as it is.
//
// One host serves a device: a second one, started by any other program while the first runs,
// would show a second lock screen for the same lock. It refuses to start instead.
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/device_link.h"
#include "platform/host/device_log.h"
#include "platform/host/device_messages.h"
#include "platform/host/display_link.h"
#include "platform/host/lass_host.h"
#include "platform/host/winmain.h"
#include "platform/sync.h"

namespace {

using namespace platform::device_link;

// Held for the host's whole life; the kernel lets go of it with the process, however it ends.
constexpr WCHAR kHostMutex[] = u"LASS authentication host";

std::mutex queue_mutex;
std::condition_variable queue_changed;
std::deque<HostVerify> queue;

void ReadRequests(Connection* device) {
    while (const auto line = device->Receive()) {
        const auto message = ParseMessage<HostMessage>(*line);
        if (!message) {
            continue;
        }
        if (std::holds_alternative<Reload>(*message)) {
            platform::lass::ReloadConfigInProcess();
        } else {
            std::lock_guard lock(queue_mutex);
            queue.push_back(std::get<HostVerify>(*message));
            queue_changed.notify_all();
        }
    }
    // Whatever is on the screen stays unanswered: the next host shows a pending lock again.
    platform::AppendDeviceLog("the device has gone; the authentication host ends");
    _exit(3);
}

HostVerify NextRequest() {
    std::unique_lock lock(queue_mutex);
    queue_changed.wait(lock, [] { return !queue.empty(); });
    HostVerify request = std::move(queue.front());
    queue.pop_front();
    return request;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const HANDLE only_host = CreateMutexW(nullptr, FALSE, kHostMutex);
    if (only_host == nullptr) {
        platform::AppendDeviceLog(
            "the authentication host cannot tell whether it is the only one "
            "(error " +
            std::to_string(GetLastError()) + "): it ends");
        return 1;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        platform::AppendDeviceLog(
            "an authentication host already runs in this device: this one does not start");
        return 1;
    }
    platform::user::ConnectDisplayLink();
    Connection device = Connect(Role::kHost);
    if (!device.connected()) {
        platform::AppendDeviceLog("no device to serve: the authentication host ends");
        return 1;
    }
    std::thread reader(ReadRequests, &device);
    reader.detach();

    while (true) {
        const HostVerify request = NextRequest();
        const auto parsed = FromJson<VerifyRequest>(request.request);
        BOOL result = FALSE;
        DWORD error = ERROR_INVALID_PARAMETER;
        if (parsed) {
            SetLastError(ERROR_SUCCESS);
            result = platform::lass::VerifyUserInProcess(
                parsed->has_event ? &parsed->event : nullptr,
                parsed->display_text ? parsed->display_text->c_str() : nullptr, parsed->parent,
                parsed->options, nullptr);
            error = result ? ERROR_SUCCESS : GetLastError();
        }
        platform::user::FlushDisplayLink();
        device.Send(ToLine(HostAnswer{request.id, result ? 1 : 0, error}));
    }
}
