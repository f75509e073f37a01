/*
 * Keeps the GUI programs connected over the display link, their screens and their front-to-back
 * order, and decides which one takes input. All state sits behind `mutex_`; each change bumps
 * `version_` and wakes `changed_`, which WaitForChange, WaitForAuthenticationScreen and a pending
 * Input sleep on. Sends to programs are gathered under the lock (QueueView) and made after it is
 * released. Input hands a numbered request to the program in front, then waits until OnHandled
 * reports that number, the program refuses it or ends, or another program comes in front. With no
 * program in front, taps and shortcut clicks go to the Start screen and can launch a program.
 */
#include "display_server.h"

#include <algorithm>

#include "locked_screen.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;
using platform::device_link::DeviceView;
using platform::device_link::ToLine;

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

template <class Kind>
const Kind* As(const platform::device_link::DisplayInput& input) {
    return std::get_if<Kind>(&input);
}

// The snapshot a client has before its first OnScreen: no windows, so it is not showing.
Json EmptyScreen() {
    return Json{
        {"width", kScreenWidth},
        {"height", kScreenHeight},
        {"foreground", 0},
        {"focus", 0},
        {"windows", Json::array()},
        {"shell", false},
        {"title_bar", {{"visible", true}, {"title", ""}, {"button", 0}, {"start_icon", true}}}};
}

// Only unsigned JSON numbers count as handles; a negative, missing or non-numeric value gives 0,
// meaning none.
std::uint64_t Handle(const Json& value) {
    return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

// Walks nested "children" depth first, so a window's handle comes before its children's.
void CollectHandles(const Json& nodes, std::vector<std::uint64_t>& out) {
    if (!nodes.is_array()) {
        return;
    }
    for (const Json& node : nodes) {
        if (!node.is_object()) {
            continue;
        }
        if (const auto h = Handle(node.value("hwnd", Json())); h != 0) {
            out.push_back(h);
        }
        if (node.contains("children")) {
            CollectHandles(node["children"], out);
        }
    }
}

}  // namespace

// Draws the Start screen with no programs, so Current has a picture before SetStartScreen or any
// refresh.
DisplayServer::DisplayServer() {
    std::lock_guard lock(mutex_);
    RedrawStartLocked();
}

void DisplayServer::SetStartScreen(ProgramList programs, Launcher launch) {
    std::lock_guard lock(mutex_);
    list_programs_ = std::move(programs);
    launch_ = std::move(launch);
}

// `refresh_mutex_` lets only one refresh at a time call list(), which runs without `mutex_`; the
// function is copied under the lock in case SetStartScreen replaces it meanwhile.
void DisplayServer::RefreshStartScreen() {
    std::lock_guard refreshing(refresh_mutex_);
    ProgramList list;
    {
        std::lock_guard lock(mutex_);
        list = list_programs_;
    }
    if (!list) {
        return;
    }
    std::vector<InstalledProgram> programs = list();
    {
        std::lock_guard lock(mutex_);
        // An unchanged list leaves the version alone, so waiters are not woken for nothing.
        if (programs == start_programs_) {
            return;
        }
        start_programs_ = std::move(programs);
        RedrawStartLocked();
    }
    changed_.notify_all();
}

void DisplayServer::RedrawStartLocked() {
    // Turned, the 240x320 screen becomes 320 wide by 240 high.
    const int width = turned_ ? kScreenHeight : kScreenWidth;
    const int height = turned_ ? kScreenWidth : kScreenHeight;
    start_ = DrawStartScreen(start_programs_, width, height);
    locked_ = DrawLockedScreen(width, height);
    ++version_;
}

// A new client is not showing and does not change the version or the view until its first
// OnScreen.
std::uint64_t DisplayServer::AddClient(long pid, std::string program, Sender send) {
    std::lock_guard lock(mutex_);
    Client client;
    client.id = next_client_++;
    client.pid = pid;
    client.program = std::move(program);
    client.send = std::move(send);
    client.screen = EmptyScreen();
    clients_.push_back(std::move(client));
    return clients_.back().id;
}

void DisplayServer::RemoveClient(std::uint64_t id) {
    std::vector<std::pair<Sender, std::string>> out;
    {
        std::lock_guard lock(mutex_);
        // The version is bumped even if no client had that id.
        std::erase_if(clients_, [id](const Client& c) { return c.id == id; });
        ++version_;
        QueueView(out);
    }
    changed_.notify_all();
    for (auto& [send, line] : out) {
        send(line);
    }
}

void DisplayServer::OnScreen(std::uint64_t id, Json screen, std::string text) {
    std::vector<std::pair<Sender, std::string>> out;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(clients_.begin(), clients_.end(),
                               [id](const Client& c) { return c.id == id; });
        if (it == clients_.end()) {
            return;
        }
        const bool was_showing = it->showing;
        const std::uint64_t was_foreground = it->foreground;
        // Showing means a non-empty "windows" array; the foreground handle comes from the
        // snapshot.
        it->showing = screen.contains("windows") && screen["windows"].is_array() &&
                      !screen["windows"].empty();
        it->foreground = Handle(screen.value("foreground", Json()));
        it->screen = std::move(screen);
        it->text = std::move(text);
        // A client that starts showing or changes foreground moves to the front, keeping the
        // others' order (A,B,C with C changing gives C,A,B); one that stops showing moves to the
        // back; otherwise its place stays.
        if (it->showing && (!was_showing || it->foreground != was_foreground)) {
            std::rotate(clients_.begin(), it, it + 1);
        } else if (!it->showing) {
            std::rotate(it, it + 1, clients_.end());
        }
        ++version_;
        QueueView(out);
    }
    changed_.notify_all();
    for (auto& [send, line] : out) {
        send(line);
    }
}

void DisplayServer::OnHandled(std::uint64_t id, std::uint64_t seq,
                              std::optional<std::string> error) {
    {
        std::lock_guard lock(mutex_);
        for (Client& c : clients_) {
            if (c.id == id) {
                // max keeps `handled` from going back if reports arrive out of order; `refused`
                // keeps only the latest refusal, which Input matches against its own seq.
                c.handled = std::max(c.handled, seq);
                if (error) {
                    c.refused = std::make_pair(seq, std::move(*error));
                }
            }
        }
    }
    changed_.notify_all();
}

const DisplayServer::Client* DisplayServer::Front() const {
    for (const Client& c : clients_) {
        // While an authentication is pending only the host's client qualifies; with host 0 nothing
        // does, so the locked picture is shown.
        if (c.showing && (!authentication_pending_ ||
                          (authentication_host_ != 0 && c.pid == authentication_host_))) {
            return &c;
        }
    }
    return nullptr;
}

void DisplayServer::SetAuthenticationHost(long pid) {
    SetAuthentication(pid, std::nullopt);
}

void DisplayServer::SetAuthenticationPending(bool pending) {
    SetAuthentication(std::nullopt, pending);
}

void DisplayServer::SetAuthentication(std::optional<long> host, std::optional<bool> pending) {
    std::vector<std::pair<Sender, std::string>> out;
    {
        std::lock_guard lock(mutex_);
        const long new_host = host.value_or(authentication_host_);
        const bool new_pending = pending.value_or(authentication_pending_);
        // A call that changes nothing neither bumps the version nor resends the view.
        if (new_host == authentication_host_ && new_pending == authentication_pending_) {
            return;
        }
        authentication_host_ = new_host;
        authentication_pending_ = new_pending;
        ++version_;
        QueueView(out);
    }
    changed_.notify_all();
    for (auto& [send, line] : out) {
        send(line);
    }
}

bool DisplayServer::WaitForAuthenticationScreen(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's last value, so a close also yields false.
    return changed_.wait_for(lock, timeout, [&] {
        return closed_ || !authentication_pending_ || Front() != nullptr;
    }) && !closed_;
}

DeviceView DisplayServer::ViewLocked() const {
    DeviceView view;
    for (const Client& c : clients_) {
        // Handles come from every client's snapshot, front or not; the foreground is only the
        // front client's.
        CollectHandles(c.screen.value("windows", Json()), view.windows);
    }
    const Client* front = Front();
    view.foreground = front != nullptr ? front->foreground : 0;
    return view;
}

DeviceView DisplayServer::View() const {
    std::lock_guard lock(mutex_);
    return ViewLocked();
}

void DisplayServer::QueueView(std::vector<std::pair<Sender, std::string>>& out) {
    std::string view = ToLine(platform::device_link::DeviceViewUpdate{ViewLocked()});
    // Each change is compared with the last view sent, so programs get a DeviceViewUpdate only
    // when it differs.
    if (view == last_view_) {
        return;
    }
    last_view_ = view;
    for (const Client& c : clients_) {
        out.emplace_back(c.send, view);
    }
}

Json DisplayServer::CurrentLocked() const {
    const Client* front = Front();
    Json programs = Json::array();
    for (const Client& c : clients_) {
        programs.push_back(
            Json{{"program", c.program},
                 {"pid", c.pid},
                 {"foreground", c.foreground},
                 {"windows", c.showing ? c.screen.value("windows", Json::array()).size() : 0}});
    }
    Json current{{"version", version_}, {"programs", programs}};
    if (front != nullptr) {
        current["program"] = front->program;
        current["pid"] = front->pid;
        current["screen"] = front->screen;
        current["text"] = front->text;
    } else {
        // With nothing in front, the lock picture replaces the Start screen while an
        // authentication is pending.
        const StartScreenPicture& shell = authentication_pending_ ? locked_ : start_;
        current["program"] = nullptr;
        current["pid"] = nullptr;
        current["screen"] = shell.screen;
        current["text"] = shell.text;
    }
    current["locked"] = authentication_pending_;
    return current;
}

bool DisplayServer::Locked() const {
    std::lock_guard lock(mutex_);
    return authentication_pending_;
}

Json DisplayServer::Current() const {
    std::lock_guard lock(mutex_);
    return CurrentLocked();
}

std::optional<Json> DisplayServer::WaitForChange(std::uint64_t seen,
                                                 std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A `seen` differing from the current version returns at once; the first call can pass 0,
    // since the version starts at 1.
    if (!changed_.wait_for(lock, timeout, [&] { return closed_ || version_ != seen; }) || closed_) {
        return std::nullopt;
    }
    return CurrentLocked();
}

ApiAnswer DisplayServer::Input(const platform::device_link::DisplayInput& input,
                               std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool rotate = std::holds_alternative<platform::device_link::RotateInput>(input);
    // Rotation is applied before the program in front is chosen, and also while locked.
    if (rotate) {
        // The Start screen turns with the programs' screens.
        turned_ = !turned_;
        RedrawStartLocked();
        changed_.notify_all();
    }
    const Client* front = Front();
    if (front == nullptr && authentication_pending_ && !rotate) {
        return std::unexpected(ApiError{409, "the device is locked: no program takes input"});
    }
    // Only reached with nothing in front: the request is broadcast to every client without
    // waiting, and the answer reports handled at once.
    if (front == nullptr && rotate && !clients_.empty()) {
        // The Start screen is what the person faces, and it has turned: the programs without a
        // window in front turn in their own time, nobody waits for them.
        const std::string line = ToLine(platform::device_link::InputRequest{next_seq_++, input});
        std::vector<Sender> sends;
        for (const Client& c : clients_) {
            sends.push_back(c.send);
        }
        lock.unlock();
        for (const Sender& send : sends) {
            send(line);
        }
        lock.lock();
        Json answer = CurrentLocked();
        answer["handled"] = true;
        return answer;
    }
    // No clients at all: taps, clicks and rotations fall to the Start screen.
    if (front == nullptr) {
        return StartScreenInput(lock, input);
    }
    const std::uint64_t target = front->id;
    // The lock screen's host taking the input; should it end without having taken it (killed),
    // the input went to nobody, whatever comes in front next.
    const bool to_the_host =
        authentication_pending_ && authentication_host_ != 0 && front->pid == authentication_host_;
    // The host's pid at send time, compared after the wait to see whether the host changed.
    const long host = to_the_host ? front->pid : 0;
    const std::uint64_t seq = next_seq_++;
    const std::string line = ToLine(platform::device_link::InputRequest{seq, input});
    std::vector<Sender> sends;
    for (const Client& c : clients_) {
        // The screen turns for every program; the rest goes to the one in front.
        if (rotate || c.id == target) {
            sends.push_back(c.send);
        }
    }
    // Sends run without the lock, so a sender that blocks does not stall the server; the seq was
    // taken first, so OnHandled for it can already arrive.
    lock.unlock();
    for (const Sender& send : sends) {
        send(line);
    }
    lock.lock();
    std::optional<std::string> refused;
    const bool handled = changed_.wait_for(lock, timeout, [&] {
        if (closed_) {
            return true;
        }
        auto it = std::find_if(clients_.begin(), clients_.end(),
                               [target](const Client& c) { return c.id == target; });
        if (it == clients_.end()) {
            return true;  // the program ended with it
        }
        if (it->refused && it->refused->first == seq) {
            refused = it->refused->second;
            return true;
        }
        // Another program's window came in front (a lock screen over the program that asked for
        // the lock, which waits until it is unlocked): the person now faces that one.
        const Client* now_front = Front();
        if (now_front != nullptr && now_front->id != target) {
            return true;
        }
        // The authentication host took its lock screen away: what follows (the program behind,
        // once the verification is answered) is what the person sees next.
        const bool host_took_its_screen_away = authentication_pending_ && now_front == nullptr &&
                                               authentication_host_ != 0 &&
                                               it->pid == authentication_host_;
        // Without the host-took-its-screen-away check, the host's reply would end the wait before
        // the next screen in front was known.
        return it->handled >= seq && !host_took_its_screen_away;
    });
    if (refused) {
        return std::unexpected(ApiError{409, *refused});
    }
    if (to_the_host && authentication_pending_) {
        const auto it = std::find_if(clients_.begin(), clients_.end(),
                                     [target](const Client& c) { return c.id == target; });
        // The input counts as going to nobody when the host ended, or when it never handled the
        // input and another host replaced it.
        if (it == clients_.end() || (it->handled < seq && authentication_host_ != host)) {
            return std::unexpected(ApiError{409, "the device is locked: no program takes input"});
        }
    }
    Json answer = CurrentLocked();
    // "handled" is false on time-out or close, but the answer still carries the current screen.
    answer["handled"] = handled && !closed_;
    return answer;
}

ApiAnswer DisplayServer::StartScreenInput(std::unique_lock<std::mutex>& lock,
                                          const platform::device_link::DisplayInput& input) {
    namespace link = platform::device_link;
    std::optional<std::string> program;
    if (const auto* tap = As<link::TapInput>(input)) {
        // Tap coordinates are matched against the Start screen as turned now.
        const int width = turned_ ? kScreenHeight : kScreenWidth;
        const int height = turned_ ? kScreenWidth : kScreenHeight;
        program = ProgramAt(start_programs_, width, height, tap->x, tap->y);
    } else if (const auto* click = As<link::ClickInput>(input)) {
        program = ProgramOfShortcut(start_programs_, click->id);
        if (!program) {
            return std::unexpected(
                ApiError{409, "the Start screen has no shortcut " + std::to_string(click->id)});
        }
    } else if (!As<link::RotateInput>(input)) {
        return std::unexpected(
            ApiError{409, "no program is on the screen (the Start screen takes taps)"});
    }
    Json answer;
    if (program) {
        if (!launch_) {
            return std::unexpected(ApiError{409, "the device cannot start " + *program});
        }
        // `launch_` is copied and the lock released while it runs, so other server calls proceed
        // during the launch and a concurrent SetStartScreen cannot replace the function mid-call.
        const Launcher launch = launch_;
        lock.unlock();
        auto started = launch(*program);
        lock.lock();
        if (!started) {
            return std::unexpected(ApiError{409, started.error()});
        }
        // The answer is read after the launch, so it shows whatever the started program has
        // published by then.
        answer = CurrentLocked();
        answer["started"] = Json::array({std::move(*started)});
    } else {
        answer = CurrentLocked();
    }
    answer["handled"] = !closed_;
    return answer;
}

bool DisplayServer::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void DisplayServer::Close() {
    {
        std::lock_guard lock(mutex_);
        // Only the flag is set; clients stay, and each waiter's predicate sees `closed_` and
        // returns.
        closed_ = true;
    }
    changed_.notify_all();
}

}  // namespace handheld::daemon
