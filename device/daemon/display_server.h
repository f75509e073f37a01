// The display server: the screens that the device's GUI programs publish through the display link,
// their order on the device, and the input that goes to the program in front (API.md, "The
// display").
//
// The program whose foreground window changed last (a new dialog, a message box) comes to the
// front; a program that shows nothing drops to the back. The device's foreground window is the
// foreground window of the program in front. When no program shows a window, the screen is the
// shell's Start screen (start_screen.h), below every program's window: a tap on one of its
// shortcuts starts that program.
//
// While an authentication is pending (lass_relay.h), the device belongs to the authentication
// host: only its windows are in front and take input, and its foreground window is the device's.
// Until it shows one, the screen is blank and locked, and input goes to nobody: the programs
// behind a lock screen never get the screen back through a host that ended or has not started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api_error.h"
#include "installed_programs.h"
#include "platform/host/device_messages.h"
#include "start_screen.h"

namespace handheld::daemon {

class DisplayServer {
  public:
    DisplayServer();

    using Sender = std::function<bool(const std::string& line)>;
    // Starts an installed program for the Start screen; the started process (API.md), or why not.
    using Launcher = std::function<std::expected<nlohmann::json, std::string>(const std::string&)>;
    using ProgramList = std::function<std::vector<InstalledProgram>()>;

    // Where the Start screen finds the installed programs, and how it starts one. Without them
    // the Start screen lists nothing.
    void SetStartScreen(ProgramList programs, Launcher launch);
    // Reads the installed programs again; the screen changes when they did.
    void RefreshStartScreen();

    // A GUI program connected; returns its client number.
    std::uint64_t AddClient(long pid, std::string program, Sender send);
    void RemoveClient(std::uint64_t client);
    // What the program shows now: its snapshot (ScreenToJson) and the plain-text picture.
    void OnScreen(std::uint64_t client, nlohmann::json screen, std::string text);
    // The program has taken input `seq` and published what it shows after it (or refused it).
    void OnHandled(std::uint64_t client, std::uint64_t seq, std::optional<std::string> error);

    // GET /api/screen.
    nlohmann::json Current() const;
    // Waits (host time) until the screen's version differs from `seen`; the current screen, or
    // nullopt on time-out or when the server closes.
    std::optional<nlohmann::json> WaitForChange(std::uint64_t seen,
                                                std::chrono::milliseconds timeout);
    // Hands the input (a checked /api/input request) to the program in front and waits until it
    // has handled it, at most `timeout`. The answer is Current() with "handled"; errors carry 409.
    // With the Start screen in front a tap or a click on a shortcut starts its program, and the
    // answer names it in "started".
    ApiAnswer Input(const platform::device_link::DisplayInput& input,
                    std::chrono::milliseconds timeout);
    // The device-wide view of windows.
    platform::device_link::DeviceView View() const;

    // The authentication host's process, 0 for none.
    void SetAuthenticationHost(long pid);
    void SetAuthenticationPending(bool pending);
    // Whether the device is locked: an authentication is pending (the screen's "locked").
    bool Locked() const;
    // Waits (host time) until no authentication is pending or the authentication host's window is
    // in front; false on time-out or when the server closes.
    bool WaitForAuthenticationScreen(std::chrono::milliseconds timeout);

    // The daemon stops: every waiter returns.
    void Close();
    bool Closed() const;

  private:
    struct Client {
        std::uint64_t id = 0;
        long pid = 0;
        std::string program;
        Sender send;
        nlohmann::json screen;
        std::string text;
        bool showing = false;
        std::uint64_t foreground = 0;
        std::uint64_t handled = 0;
        std::optional<std::pair<std::uint64_t, std::string>> refused;
    };

    const Client* Front() const;
    // Changes what is given, and tells the programs the device view that follows.
    void SetAuthentication(std::optional<long> host, std::optional<bool> pending);
    ApiAnswer StartScreenInput(std::unique_lock<std::mutex>& lock,
                               const platform::device_link::DisplayInput& input);
    // Draws the Start screen again after its programs or the screen's size changed.
    void RedrawStartLocked();
    platform::device_link::DeviceView ViewLocked() const;
    nlohmann::json CurrentLocked() const;
    // Sends the device view to every program when it changed; called with the lock held, sends
    // after it is released through `out`.
    void QueueView(std::vector<std::pair<Sender, std::string>>& out);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Client> clients_;  // front first
    std::uint64_t next_client_ = 1;
    std::uint64_t next_seq_ = 1;
    std::uint64_t version_ = 1;
    std::string last_view_;
    bool closed_ = false;
    // The Start screen: what it lists, how the screen is turned, and its picture.
    std::mutex refresh_mutex_;  // one look at the programs at a time, so the last look stands
    ProgramList list_programs_;
    Launcher launch_;
    std::vector<InstalledProgram> start_programs_;
    bool turned_ = false;
    StartScreenPicture start_;
    // The authentication host and whether the device is held for it.
    long authentication_host_ = 0;
    bool authentication_pending_ = false;
    StartScreenPicture locked_;
};

}  // namespace handheld::daemon
