// How messages reach an application: through a hidden window of the thread that initialised the
// line API (its message loop calls the callback), or through an event and lineGetMessage.
#include <chrono>

#include "../../kernel/handles.h"
#include "line_switch.h"
#include "platform/host/clock_seam.h"
#include "platform/host/process.h"
#include "platform/user.h"

namespace platform::tapi {
namespace {

constexpr WCHAR kWindowClass[] = u"TapiNotificationWindow";
// One posted per queued message; the window takes one message off the queue for each.
constexpr UINT kDeliver = WM_USER + 0x7A;

LRESULT NotificationWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (message != kDeliver) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    Switch& s = TheSwitch();
    LINECALLBACK callback = nullptr;
    LINEMESSAGE next{};
    {
        std::lock_guard lock(s.mutex);
        const auto app = s.apps.find(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
        if (app == s.apps.end() || app->second.window != hwnd || app->second.queue.empty()) {
            return 0;  // shut down, or the message went with its line
        }
        next = app->second.queue.front().message;
        app->second.queue.pop_front();
        callback = app->second.callback;
        ++s.delivering;
    }
    callback(next.hDevice, next.dwMessageID, next.dwCallbackInstance, next.dwParam1, next.dwParam2,
             next.dwParam3);
    {
        std::lock_guard lock(s.mutex);
        --s.delivering;
    }
    s.changed.notify_all();
    return 0;
}

bool RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = NotificationWindowProc;
        wc.lpszClassName = kWindowClass;
        return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// Signalled while the application has messages waiting; lineShutdown takes it away.
class MessageEvent final : public kernel::KernelObject {
  public:
    explicit MessageEvent(DWORD app) : app_(app) {}

    DWORD Wait(DWORD milliseconds) override {
        return WaitForMessage(app_, milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    // Whether a message is waiting (within the time), the mutex held on return if so.
    static bool WaitForMessage(DWORD app, DWORD milliseconds,
                               std::unique_lock<std::mutex>* keep = nullptr) {
        Switch& s = TheSwitch();
        std::unique_lock lock(s.mutex);
        const auto ready = [&] {
            const auto found = s.apps.find(app);
            return found == s.apps.end() || !found->second.queue.empty();
        };
        bool got = ready();
        if (!got && milliseconds != 0) {
            if (milliseconds == INFINITE) {
                s.changed.wait(lock, ready);
                got = true;
            } else if (clock::FakeTimeActive()) {
                // Nothing else in this process can queue while the test's clock is fake and
                // this thread waits; the time passes at once.
                clock::AdvanceFakeTime(milliseconds);
            } else {
                got = s.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
            }
        }
        const auto found = s.apps.find(app);
        got = got && found != s.apps.end() && !found->second.queue.empty();
        if (got && keep != nullptr) {
            *keep = std::move(lock);
        }
        return got;
    }

  private:
    DWORD app_;
};

}  // namespace

bool OpenHiddenWindow(Switch&, DWORD app_handle, App& app) {
    if (!RegisterWindowClass()) {
        return false;
    }
    HWND window = CreateWindowExW(0, kWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr) {
        return false;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(app_handle));
    app.window = window;
    app.thread = std::this_thread::get_id();
    return true;
}

bool OpenEvent(Switch&, DWORD app_handle, App& app) {
    app.event = kernel::AddHandle(std::make_shared<MessageEvent>(app_handle));
    return app.event != nullptr;
}

void CloseChannel(HWND window, std::thread::id thread, HANDLE event) {
    if (window != nullptr) {
        // A window is destroyed by its own thread.
        if (thread == std::this_thread::get_id()) {
            DestroyWindow(window);
        } else {
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
    }
    if (event != nullptr) {
        kernel::RemoveHandle(event);
    }
    TheSwitch().changed.notify_all();
}

void Wake(Switch& s, const App& app) {
    if (app.window != nullptr) {
        PostMessageW(app.window, kDeliver, 0, 0);
    }
    s.changed.notify_all();
}

}  // namespace platform::tapi

LONG lineGetMessage(HLINEAPP line_app, LPLINEMESSAGE message, DWORD timeout) {
    using namespace platform::tapi;
    const DWORD app = FromHandle(line_app);
    {
        Switch& s = TheSwitch();
        std::lock_guard lock(s.mutex);
        const auto found = s.apps.find(app);
        if (found == s.apps.end() || found->second.options != LINEINITIALIZEEXOPTION_USEEVENT) {
            return LINEERR_INVALAPPHANDLE;
        }
    }
    if (message == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    std::unique_lock<std::mutex> lock;
    if (!MessageEvent::WaitForMessage(app, timeout, &lock)) {
        return LINEERR_OPERATIONFAILED;
    }
    App& a = TheSwitch().apps.at(app);
    *message = a.queue.front().message;
    a.queue.pop_front();
    return 0;
}
