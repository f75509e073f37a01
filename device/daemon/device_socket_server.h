// The device's socket, <root>/device.sock: how the device's programs reach the daemon.
//
// Every connection first introduces itself with its role; then it speaks the role's messages, one
// JSON object per line (platform/host/device_messages.h): a "lass" connection's verifications
// wait for the authentication host's answers (lass_relay.h), a "display" connection publishes its
// screen and takes input (display_server.h), a "line" connection takes a seat on the telephone
// switch (telephone_switch.h), and a "query" is answered the device's view of windows.
//
// One thread reads every connection and handles its lines as they come; only a verification,
// which waits for the person at the lock screen, goes to a thread of a small pool (at most
// kMostVerifications at once; more wait their turn). So the daemon's threads stay few however
// many programs connect.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace handheld::daemon {

class DisplayServer;
class LassRelay;
class TelephoneSwitch;

class DeviceSocketServer {
  public:
    DeviceSocketServer(std::filesystem::path root, DisplayServer& display, LassRelay& lass,
                       TelephoneSwitch& phone);
    ~DeviceSocketServer();
    DeviceSocketServer(const DeviceSocketServer&) = delete;
    DeviceSocketServer& operator=(const DeviceSocketServer&) = delete;

    // Listens; the error says why it cannot.
    bool Start(std::string* error);
    // Closes the socket and every connection, and waits for their threads.
    void Stop();

    static constexpr std::size_t kMostVerifications = 16;

  private:
    struct Peer;
    struct Verification {
        std::shared_ptr<Peer> peer;
        nlohmann::json request;
    };
    void Run();
    // Handles the lines `peer` has sent so far; false when the connection is to end.
    bool Handle(const std::shared_ptr<Peer>& peer);
    bool HandleLine(const std::shared_ptr<Peer>& peer, const std::string& line);
    void Drop(const std::shared_ptr<Peer>& peer);
    void Verify();
    void Wake();

    std::filesystem::path root_;
    DisplayServer& display_;
    LassRelay& lass_;
    TelephoneSwitch& phone_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread loop_;

    std::mutex mutex_;
    bool stopping_ = false;
    std::condition_variable verification_ready_;
    std::deque<Verification> verifications_;
    std::vector<std::thread> verifiers_;
    std::size_t idle_verifiers_ = 0;
    // Back from a verification: to be read again, or (false) to be dropped.
    std::vector<std::pair<std::shared_ptr<Peer>, bool>> returned_;
};

}  // namespace handheld::daemon
