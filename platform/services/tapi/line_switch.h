// The process's side of the telephony switch: the applications that initialised the line API,
// their open lines, their call handles and the messages waiting for them.
//
// One mutex guards it all. Callbacks and waits never run under it: a message is taken off its
// application's queue under the mutex and handed to the callback after it is released, so a
// callback may call the line API again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/tapi.h"

namespace platform::tapi {

inline constexpr DWORD kApiVersion14 = 0x00010004;
inline constexpr DWORD kApiVersion20 = 0x00020000;
inline constexpr DWORD kExtVersion = 0x00010000;
inline constexpr LINEEXTENSIONID kCellularExtension = {0x48414E44, 0x48454C44, 0x43454C4C,
                                                       0x00010000};

struct Queued {
    LINEMESSAGE message;
    DWORD line;  // the open line the message is about (0: none); dropped when the line closes
};

struct CallCore {
    std::int64_t log_id = 0;
    DWORD call_id = 0;
    std::u16string caller;  // empty when withheld
    bool withheld = false;
    std::u16string called;  // the device's own number at the time
    DWORD state = LINECALLSTATE_OFFERING;
    bool outcome_logged = false;  // the call log holds the outcome of the last lineAccept/lineDrop
};

struct CallHandle {
    DWORD line = 0;
    std::shared_ptr<CallCore> core;
    DWORD privilege = LINECALLPRIVILEGE_MONITOR;
};

struct Line {
    DWORD app = 0;
    DWORD device = 0;
    DWORD api_version = 0;
    DWORD ext_version = 0;
    DWORD_PTR instance = 0;
    DWORD privileges = 0;
    DWORD media_modes = 0;
};

struct App {
    DWORD options = 0;
    LINECALLBACK callback = nullptr;
    std::u16string name;
    std::vector<std::u16string> devices;  // as they were at lineInitializeEx
    std::deque<Queued> queue;
    HWND window = nullptr;   // hidden-window notifications
    std::thread::id thread;  // the window's thread
    HANDLE event = nullptr;  // event notifications
};

struct Switch {
    std::mutex mutex;
    std::condition_variable changed;  // a queue grew or an application went away
    std::map<DWORD, App> apps;
    std::map<DWORD, Line> lines;
    std::map<DWORD, CallHandle> calls;
    int delivering = 0;  // callbacks running for messages taken off a queue
    DWORD next_handle = 0x10001;
    LONG next_request = 1;
    DWORD next_call_id = 1;

    DWORD NewHandle() { return next_handle++; }
    LONG NewRequest() {
        const LONG id = next_request;
        next_request = next_request == 0x7FFFFFFF ? 1 : next_request + 1;
        return id;
    }
};

Switch& TheSwitch();

template <typename H>
H ToHandle(DWORD value) {
    return reinterpret_cast<H>(static_cast<UINT_PTR>(value));
}
template <typename H>
DWORD FromHandle(H handle) {
    const auto value = reinterpret_cast<UINT_PTR>(handle);
    return value > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(value);
}

bool IsCellular(const App& app, DWORD device);
// Media modes a device takes calls of.
DWORD DeviceMediaModes(const App& app, DWORD device);
bool SupportedApiVersion(DWORD version);
bool SupportedExtVersion(const App& app, DWORD device, DWORD version);  // 0: none

// Adds a message to the application's queue and wakes whoever delivers it. Holds the mutex.
void QueueMessage(Switch& s, DWORD app, DWORD line, const LINEMESSAGE& message);
// Forgets the line's messages and call handles. Holds the mutex.
void ForgetLine(Switch& s, DWORD line);

// Notification channels, set up by lineInitializeEx and taken down by lineShutdown.
// Hold the mutex; the hidden window is created on the calling thread.
bool OpenHiddenWindow(Switch& s, DWORD app_handle, App& app);
bool OpenEvent(Switch& s, DWORD app_handle, App& app);
// Takes the application's channel down (outside the mutex: it may destroy a window).
void CloseChannel(HWND window, std::thread::id thread, HANDLE event);
// Wakes the application's channel for one more queued message. Holds the mutex.
void Wake(Switch& s, const App& app);

// Waits (real time, at most `bound`) until this process has handled call `log_id` of the call
// log: an owner accepted or dropped it and the log says so, or every message offering it has been
// through its application's callback. False when the bound passed first.
bool WaitUntilOfferHandled(std::int64_t log_id, std::chrono::milliseconds bound);

// Puts this process on the running device's telephone switch (once; again after the device
// went), so that the device's incoming calls are offered to its open lines. Without a running
// device calls come only from RingIncomingCall.
void JoinDeviceSwitch();

}  // namespace platform::tapi
