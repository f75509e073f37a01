// The display link's program side: publishes the thread's screen to the device and turns the
// device's input requests into input events (platform/host/display_link.h); and the device-wide
// view of windows that owners and GetForegroundWindow need (device_windows.h).
#include "platform/host/display_link.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/host/device_link.h"
#include "device_windows.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_messages.h"
#include "platform/host/input.h"
#include "platform/host/screen.h"
#include "platform/host/strings.h"
#include "window.h"

namespace platform::user {
namespace {

using Json = nlohmann::json;

// How long the thread waits for input before it looks at its queue and timers again (messages
// posted from other threads do not wake the wait).
constexpr std::chrono::milliseconds kInputSlice{50};

// The device's foreground window and its list of shown windows, with handles converted to HWND.
struct DeviceView {
    HWND foreground = nullptr;
    std::vector<HWND> windows;  // every window the device's programs show
    bool Has(HWND hwnd) const {
        return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
    }
};

// Handles cross the link as 64-bit integers.
HWND ToHwnd(std::uint64_t handle) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

DeviceView ViewFrom(const device_link::DeviceView& device) {
    DeviceView view;
    view.foreground = ToHwnd(device.foreground);
    for (const std::uint64_t w : device.windows) {
        view.windows.push_back(ToHwnd(w));
    }
    return view;
}

// Integer midpoint: the rect (10, 20, 30, 41) gives (20, 30).
POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Maps only the key names the link knows. Any other name gives nullopt, which Translate reports as
// "unknown key".
std::optional<UINT> VirtualKey(const std::string& name) {
    const auto key = device_link::FindKeyName(name);
    if (!key) {
        return std::nullopt;
    }
    switch (*key) {
        case device_link::KeyName::kEnter:
            return VK_RETURN;
        case device_link::KeyName::kEscape:
            return VK_ESCAPE;
        case device_link::KeyName::kTab:
            return VK_TAB;
        case device_link::KeyName::kBackspace:
            return VK_BACK;
    }
    return std::nullopt;
}

// A number is used as the id as it is; a name is lowercased before lookup, so "OK" and "ok" give
// IDOK.
std::optional<int> ButtonId(const std::variant<int, std::string>& button) {
    if (const int* id = std::get_if<int>(&button)) {
        return *id;
    }
    std::string name = std::get<std::string>(button);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    const auto known = device_link::FindButtonName(name);
    if (!known) {
        return std::nullopt;
    }
    switch (*known) {
        case device_link::ButtonName::kOk:
            return IDOK;
        case device_link::ButtonName::kCancel:
            return IDCANCEL;
        case device_link::ButtonName::kYes:
            return IDYES;
        case device_link::ButtonName::kNo:
            return IDNO;
        case device_link::ButtonName::kAbort:
            return IDABORT;
        case device_link::ButtonName::kRetry:
            return IDRETRY;
        case device_link::ButtonName::kIgnore:
            return IDIGNORE;
    }
    return std::nullopt;
}

// The events for one input request of the device, or why it cannot be done now.
std::expected<std::vector<InputEvent>, std::string> Translate(
    const device_link::DisplayInput& input) {
    // One snapshot is taken, so every check below sees the same screen state.
    const Screen screen = TakeScreenSnapshot();
    // Looks controls up only in the foreground window. The error strings go back to the device as
    // the reason a request was refused.
    auto control = [&](int id) -> std::expected<const WindowNode*, std::string> {
        const WindowNode* front = screen.Foreground();
        if (front == nullptr) {
            return std::unexpected("no window is in front");
        }
        const WindowNode* node = front->Find(id);
        if (node == nullptr) {
            return std::unexpected("the window in front has no control " + std::to_string(id));
        }
        if (!node->visible || !node->enabled) {
            return std::unexpected("control " + std::to_string(id) + " is " +
                                   (node->visible ? "disabled" : "hidden"));
        }
        return node;
    };
    if (const auto* tap = std::get_if<device_link::TapInput>(&input)) {
        // Taps are passed on as given, without checking the coordinates.
        return std::vector{InputEvent::Tap(tap->x, tap->y)};
    }
    const auto* click = std::get_if<device_link::ClickInput>(&input);
    const auto* type = std::get_if<device_link::TypeInput>(&input);
    // A click, or typing aimed at a control, taps the control's middle first; typed text follows
    // that tap.
    if (click != nullptr || (type != nullptr && type->id)) {
        auto node = control(click != nullptr ? click->id : *type->id);
        if (!node) {
            return std::unexpected(node.error());
        }
        const POINT p = Middle((*node)->rect);
        std::vector<InputEvent> events{InputEvent::Tap(p.x, p.y)};
        if (type != nullptr) {
            events.push_back(InputEvent::Type(Utf8ToUtf16(type->text)));
        }
        return events;
    }
    if (type != nullptr) {
        // Typing without an id goes to whatever window already has the input.
        return std::vector{InputEvent::Type(Utf8ToUtf16(type->text))};
    }
    if (const auto* pick = std::get_if<device_link::PickInput>(&input)) {
        auto node = control(pick->id);
        if (!node) {
            return std::unexpected(node.error());
        }
        const std::string id = std::to_string((*node)->id);
        if ((*node)->kind != "combobox" && (*node)->kind != "listbox") {
            return std::unexpected("control " + id + " is not a combo or list box");
        }
        const std::size_t count = (*node)->items.size();
        // For example, item 3 of a box with three items is refused with "control 5 has 3 item(s):
        // no item 3".
        if (pick->item < 0 || static_cast<std::size_t>(pick->item) >= count) {
            return std::unexpected("control " + id + " has " + std::to_string(count) +
                                   " item(s): no item " + std::to_string(pick->item));
        }
        return std::vector{InputEvent::Pick((*node)->id, pick->item)};
    }
    if (const auto* menu = std::get_if<device_link::MenuInput>(&input)) {
        if (screen.Foreground() == nullptr) {
            return std::unexpected("no window is in front");
        }
        // A menu item may be named by command id or by its text.
        if (const int* id = std::get_if<int>(&menu->item)) {
            return std::vector{InputEvent::Choose(*id)};
        }
        return std::vector{InputEvent::Choose(Utf8ToUtf16(std::get<std::string>(menu->item)))};
    }
    if (const auto* answer = std::get_if<device_link::AnswerInput>(&input)) {
        const WindowNode* front = screen.Foreground();
        if (front != nullptr && front->kind != "messagebox" && !front->enabled) {
            // A window that keeps bringing itself to the front (a lock screen's clock) can cover
            // the box that disables it; acting on the disabled window activates the box, as a tap
            // on it would.
            for (const WindowNode& w : screen.windows) {
                if (w.kind == "messagebox" && w.enabled) {
                    // Activates the box during translation, before any event is delivered; the
                    // answer is then checked against that box.
                    SetForegroundWindow(w.hwnd);
                    front = &w;
                    break;
                }
            }
        }
        if (front == nullptr || front->kind != "messagebox") {
            return std::unexpected("no message box is in front");
        }
        const auto button = ButtonId(answer->button);
        const WindowNode* node = button ? front->Find(*button) : nullptr;
        // The id must belong to a child of the box that is a button.
        if (node == nullptr || node->kind != "button") {
            return std::unexpected("the message box has no such button");
        }
        return std::vector{InputEvent::Answer(*button)};
    }
    if (const auto* key = std::get_if<device_link::KeyInput>(&input)) {
        if (const auto vk = VirtualKey(key->key)) {
            return std::vector{InputEvent::Key(*vk)};
        }
        return std::unexpected("unknown key");
    }
    // Every remaining request kind becomes a rotation.
    return std::vector{InputEvent::Rotate()};
}

class DisplayLink final : public ScreenSink, public InputSource {
  public:
    bool Start() {
        // The reader thread starts only after the connection is made, and it is never joined.
        connection_ = device_link::Connect(device_link::Role::kDisplay);
        if (!connection_.connected()) {
            return false;
        }
        reader_ = std::thread([this] { Read(); });
        return true;
    }

    void Publish(const Screen& screen) override {
        // The ScreenPublish line, with the snapshot's JSON as ScreenToJson wrote it: the screen
        // is serialised once per change, not parsed and written again.
        const std::string text =
            Json(RenderScreen(screen)).dump(-1, ' ', false, Json::error_handler_t::replace);
        SendLine("{\"screen\":" + ScreenToJson(screen) + ",\"text\":" + text + "}");
    }

    InputResult Next(const IdleState& idle) override {
        // Delivers the queued rest of an earlier request before anything new, without
        // acknowledging it yet.
        if (!follow_up_.empty()) {
            InputEvent event = std::move(follow_up_.front());
            follow_up_.pop_front();
            return InputResult::Deliver(std::move(event));
        }
        // Reaching this point means every event of the previous request has been delivered, so it
        // is acknowledged now.
        Acknowledge();
        std::chrono::milliseconds wait = kInputSlice;
        // A pending timer shortens the wait, unless fake time is active.
        if (idle.next_timer_ms && !clock::FakeTimeActive()) {
            wait = std::min(wait, std::chrono::milliseconds(*idle.next_timer_ms));
        }
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups. A timeout returns Again, so the caller
        // can check its queue and timers again.
        if (!changed_.wait_for(lock, wait, [this] { return !inputs_.empty(); })) {
            return InputResult::Again();
        }
        device_link::InputRequest input = std::move(inputs_.front());
        inputs_.pop_front();
        // Unlocked before Translate, so the reader thread can queue more requests while this one
        // is translated.
        lock.unlock();
        const std::uint64_t seq = input.seq;
        auto events = Translate(input.input);
        // Failures and empty results are answered at once with a reason, and nothing is delivered.
        if (!events || events->empty()) {
            Send(device_link::InputHandled{seq,
                                           events ? std::string("nothing to do") : events.error()});
            return InputResult::Again();
        }
        // The acknowledgement waits until a later Next or a Flush.
        pending_ack_ = seq;
        for (std::size_t i = 1; i < events->size(); ++i) {
            follow_up_.push_back(std::move((*events)[i]));
        }
        return InputResult::Deliver(std::move(events->front()));
    }

    // Publishes the current screen, drops any events left from the current request, and then
    // acknowledges it.
    void Flush() {
        Publish(TakeScreenSnapshot());
        follow_up_.clear();
        Acknowledge();
    }

    // Null until the device sends a view, and again after the connection ends.
    std::optional<DeviceView> View() {
        std::lock_guard lock(mutex_);
        return view_;
    }

  private:
    void Acknowledge() {
        if (pending_ack_) {
            Send(device_link::InputHandled{*pending_ack_, std::nullopt});
            pending_ack_.reset();
        }
    }

    template <class Message>
    void Send(const Message& message) {
        SendLine(device_link::ToLine(message));
    }
    void SendLine(const std::string& line) {
        // Keeps each line whole when more than one thread sends.
        std::lock_guard lock(send_mutex_);
        connection_.Send(line);
    }

    // Runs for the life of the process; the device going away leaves the windows as they are.
    void Read() {
        // Lines that don't parse are skipped. An input request is queued and wakes a waiting Next;
        // any other notice replaces the view.
        while (const auto line = connection_.Receive()) {
            auto message = device_link::ParseMessage<device_link::DisplayNotice>(*line);
            if (!message) {
                continue;
            }
            std::lock_guard lock(mutex_);
            if (auto* input = std::get_if<device_link::InputRequest>(&*message)) {
                inputs_.push_back(std::move(*input));
                changed_.notify_all();
            } else {
                view_ = ViewFrom(std::get<device_link::DeviceViewUpdate>(*message).device);
            }
        }
        std::lock_guard lock(mutex_);
        // Clearing the view makes AskDevice fall back to a one-off query.
        view_.reset();
    }

    device_link::Connection connection_;
    std::mutex send_mutex_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<device_link::InputRequest> inputs_;
    std::optional<DeviceView> view_;
    // The GUI thread's own: the rest of the current request, and the request to acknowledge.
    std::deque<InputEvent> follow_up_;
    std::optional<std::uint64_t> pending_ack_;
};

std::mutex link_mutex;
DisplayLink* the_link = nullptr;  // lives as long as the process

DisplayLink* Link() {
    std::lock_guard lock(link_mutex);
    return the_link;
}

// The device's view from the link, or asked of the device once; nullopt without a device.
std::optional<DeviceView> AskDevice() {
    // Prefers the view the link keeps. Otherwise it opens a query connection and waits up to 2000
    // ms for one line.
    if (DisplayLink* link = Link()) {
        if (auto view = link->View()) {
            return view;
        }
    }
    auto query = device_link::Connect(device_link::Role::kQuery);
    if (!query.connected()) {
        return std::nullopt;
    }
    const auto line = query.Receive(std::chrono::milliseconds(2000));
    if (!line) {
        return std::nullopt;
    }
    // A view the program cannot read is an empty one.
    return ViewFrom(device_link::ParseMessage<device_link::DeviceView>(*line).value_or(
        device_link::DeviceView{}));
}

}  // namespace

bool ConnectDisplayLink() {
    std::lock_guard lock(link_mutex);
    // A second call reuses the existing link.
    if (the_link != nullptr) {
        return true;
    }
    auto link = std::make_unique<DisplayLink>();
    // On failure the unique_ptr destroys the link; no reader thread was started.
    if (!link->Start()) {
        return false;
    }
    // Released and never deleted, because the reader thread keeps using it.
    the_link = link.release();
    SetScreenSink(the_link);
    SetInputSource(the_link);
    return true;
}

void FlushDisplayLink() {
    if (DisplayLink* link = Link()) {
        link->Flush();
    }
}

UINT_PTR FirstWindowHandle() {
    // 22 bits of process id and 28 bits of handle stay below 2^53, exact in the page's numbers.
    return (static_cast<UINT_PTR>(getpid()) << 28) + 0x10010;
}

HWND LocalOwner(HWND owner) {
    // A null owner or one of this program's windows is kept as it is. A handle the device lists as
    // another program's window becomes null, while an unknown handle, or no device at all, keeps
    // it.
    if (owner == nullptr || Find(owner) != nullptr) {
        return owner;
    }
    const auto view = AskDevice();
    return view && view->Has(owner) ? nullptr : owner;
}

HWND OtherProgramForeground() {
    const auto view = AskDevice();
    // No answer is given without a device, without a foreground window, or when the foreground
    // window is this program's own.
    if (!view || view->foreground == nullptr || Find(view->foreground) != nullptr) {
        return nullptr;
    }
    // A window of ours that the device has not seen yet came up after the one it shows.
    const HWND own = Foreground();
    if (own != nullptr && !view->Has(own)) {
        return nullptr;
    }
    return view->foreground;
}

}  // namespace platform::user
