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

struct DeviceView {
    HWND foreground = nullptr;
    std::vector<HWND> windows;  // every window the device's programs show
    bool Has(HWND hwnd) const {
        return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
    }
};

HWND ToHwnd(const Json& value) {
    return value.is_number_unsigned() ? reinterpret_cast<HWND>(value.get<std::uintptr_t>())
                                      : nullptr;
}

DeviceView ViewFromJson(const Json& j) {
    DeviceView view;
    if (!j.is_object()) {
        return view;
    }
    if (j.contains("foreground")) {
        view.foreground = ToHwnd(j["foreground"]);
    }
    if (j.contains("windows") && j["windows"].is_array()) {
        for (const Json& w : j["windows"]) {
            if (HWND h = ToHwnd(w)) {
                view.windows.push_back(h);
            }
        }
    }
    return view;
}

POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::optional<UINT> KeyFromName(const std::string& name) {
    if (name == "enter")
        return VK_RETURN;
    if (name == "escape")
        return VK_ESCAPE;
    if (name == "tab")
        return VK_TAB;
    if (name == "backspace")
        return VK_BACK;
    return std::nullopt;
}

std::optional<int> ButtonFromJson(const Json& button) {
    if (button.is_number_integer()) {
        return button.get<int>();
    }
    if (!button.is_string()) {
        return std::nullopt;
    }
    static constexpr std::pair<const char*, int> kNames[] = {
        {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
        {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
    std::string name = button.get<std::string>();
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    for (const auto& [text, id] : kNames) {
        if (name == text) {
            return id;
        }
    }
    return std::nullopt;
}

// The events for one input request of the device, or why it cannot be done now.
std::expected<std::vector<InputEvent>, std::string> Translate(const Json& input) {
    const std::string kind = input.value("kind", "");
    const Screen screen = TakeScreenSnapshot();
    auto control = [&](const Json& id) -> std::expected<const WindowNode*, std::string> {
        if (!id.is_number_integer()) {
            return std::unexpected("a control id is a number");
        }
        const WindowNode* front = screen.Foreground();
        if (front == nullptr) {
            return std::unexpected("no window is in front");
        }
        const WindowNode* node = front->Find(id.get<int>());
        if (node == nullptr) {
            return std::unexpected("the window in front has no control " +
                                   std::to_string(id.get<int>()));
        }
        if (!node->visible || !node->enabled) {
            return std::unexpected("control " + std::to_string(id.get<int>()) + " is " +
                                   (node->visible ? "disabled" : "hidden"));
        }
        return node;
    };
    if (kind == "tap") {
        return std::vector{InputEvent::Tap(input.value("x", 0), input.value("y", 0))};
    }
    if (kind == "click" || (kind == "type" && input.contains("id"))) {
        auto node = control(input["id"]);
        if (!node) {
            return std::unexpected(node.error());
        }
        const POINT p = Middle((*node)->rect);
        std::vector<InputEvent> events{InputEvent::Tap(p.x, p.y)};
        if (kind == "type") {
            events.push_back(InputEvent::Type(Utf8ToUtf16(input.value("text", ""))));
        }
        return events;
    }
    if (kind == "type") {
        return std::vector{InputEvent::Type(Utf8ToUtf16(input.value("text", "")))};
    }
    if (kind == "pick") {
        auto node = control(input["id"]);
        if (!node) {
            return std::unexpected(node.error());
        }
        const std::string id = std::to_string((*node)->id);
        if ((*node)->kind != "combobox" && (*node)->kind != "listbox") {
            return std::unexpected("control " + id + " is not a combo or list box");
        }
        const Json& item = input["item"];
        const std::size_t count = (*node)->items.size();
        if (!item.is_number_integer() || item.get<long long>() < 0 ||
            static_cast<unsigned long long>(item.get<long long>()) >= count) {
            return std::unexpected("control " + id + " has " + std::to_string(count) +
                                   " item(s): no item " + item.dump());
        }
        return std::vector{InputEvent::Pick((*node)->id, item.get<int>())};
    }
    if (kind == "menu") {
        if (screen.Foreground() == nullptr) {
            return std::unexpected("no window is in front");
        }
        const Json& item = input["item"];
        if (item.is_number_integer()) {
            return std::vector{InputEvent::Choose(item.get<int>())};
        }
        return std::vector{InputEvent::Choose(Utf8ToUtf16(item.get<std::string>()))};
    }
    if (kind == "answer") {
        const WindowNode* front = screen.Foreground();
        if (front != nullptr && front->kind != "messagebox" && !front->enabled) {
            // A window that keeps bringing itself to the front (a lock screen's clock) can cover
            // the box that disables it; acting on the disabled window activates the box, as a tap
            // on it would.
            for (const WindowNode& w : screen.windows) {
                if (w.kind == "messagebox" && w.enabled) {
                    SetForegroundWindow(w.hwnd);
                    front = &w;
                    break;
                }
            }
        }
        if (front == nullptr || front->kind != "messagebox") {
            return std::unexpected("no message box is in front");
        }
        const auto button = ButtonFromJson(input["button"]);
        const WindowNode* node = button ? front->Find(*button) : nullptr;
        if (node == nullptr || node->kind != "button") {
            return std::unexpected("the message box has no such button");
        }
        return std::vector{InputEvent::Answer(*button)};
    }
    if (kind == "key") {
        if (const auto vk = KeyFromName(input.value("key", ""))) {
            return std::vector{InputEvent::Key(*vk)};
        }
        return std::unexpected("unknown key");
    }
    if (kind == "rotate") {
        return std::vector{InputEvent::Rotate()};
    }
    return std::unexpected("unknown input kind '" + kind + "'");
}

class DisplayLink final : public ScreenSink, public InputSource {
  public:
    bool Start() {
        connection_ = device_link::Connect("display");
        if (!connection_.connected()) {
            return false;
        }
        reader_ = std::thread([this] { Read(); });
        return true;
    }

    void Publish(const Screen& screen) override {
        Json message;
        message["screen"] = Json::parse(ScreenToJson(screen));
        message["text"] = RenderScreen(screen);
        Send(message);
    }

    InputResult Next(const IdleState& idle) override {
        if (!follow_up_.empty()) {
            InputEvent event = std::move(follow_up_.front());
            follow_up_.pop_front();
            return InputResult::Deliver(std::move(event));
        }
        Acknowledge();
        std::chrono::milliseconds wait = kInputSlice;
        if (idle.next_timer_ms && !clock::FakeTimeActive()) {
            wait = std::min(wait, std::chrono::milliseconds(*idle.next_timer_ms));
        }
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, wait, [this] { return !inputs_.empty(); })) {
            return InputResult::Again();
        }
        Json input = std::move(inputs_.front());
        inputs_.pop_front();
        lock.unlock();
        const std::uint64_t seq = input.value("seq", 0ULL);
        auto events = Translate(input["input"]);
        if (!events || events->empty()) {
            Send(Json{{"handled", seq},
                      {"error", events ? std::string("nothing to do") : events.error()}});
            return InputResult::Again();
        }
        pending_ack_ = seq;
        for (std::size_t i = 1; i < events->size(); ++i) {
            follow_up_.push_back(std::move((*events)[i]));
        }
        return InputResult::Deliver(std::move(events->front()));
    }

    void Flush() {
        Publish(TakeScreenSnapshot());
        follow_up_.clear();
        Acknowledge();
    }

    std::optional<DeviceView> View() {
        std::lock_guard lock(mutex_);
        return view_;
    }

  private:
    void Acknowledge() {
        if (pending_ack_) {
            Send(Json{{"handled", *pending_ack_}});
            pending_ack_.reset();
        }
    }

    void Send(const Json& message) {
        std::lock_guard lock(send_mutex_);
        connection_.Send(message.dump(-1, ' ', false, Json::error_handler_t::replace));
    }

    // Runs for the life of the process; the device going away leaves the windows as they are.
    void Read() {
        while (const auto line = connection_.Receive()) {
            Json message = Json::parse(*line, nullptr, false);
            if (!message.is_object()) {
                continue;
            }
            std::lock_guard lock(mutex_);
            if (message.contains("input") && message["input"].is_object()) {
                inputs_.push_back(std::move(message));
                changed_.notify_all();
            } else if (message.contains("device")) {
                view_ = ViewFromJson(message["device"]);
            }
        }
        std::lock_guard lock(mutex_);
        view_.reset();
    }

    device_link::Connection connection_;
    std::mutex send_mutex_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Json> inputs_;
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
    if (DisplayLink* link = Link()) {
        if (auto view = link->View()) {
            return view;
        }
    }
    auto query = device_link::Connect("query");
    if (!query.connected()) {
        return std::nullopt;
    }
    const auto line = query.Receive(std::chrono::milliseconds(2000));
    if (!line) {
        return std::nullopt;
    }
    return ViewFromJson(Json::parse(*line, nullptr, false));
}

}  // namespace

bool ConnectDisplayLink() {
    std::lock_guard lock(link_mutex);
    if (the_link != nullptr) {
        return true;
    }
    auto link = std::make_unique<DisplayLink>();
    if (!link->Start()) {
        return false;
    }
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
    if (owner == nullptr || Find(owner) != nullptr) {
        return owner;
    }
    const auto view = AskDevice();
    return view && view->Has(owner) ? nullptr : owner;
}

HWND OtherProgramForeground() {
    const auto view = AskDevice();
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
