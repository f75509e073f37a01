// The device's socket, <root>/device.sock: how the device's programs reach the daemon.
//
// Every connection first introduces itself with its role; then it speaks the role's messages, one
// JSON object per line (platform/host/device_messages.h): a "lass" connection's verifications
// wait for the authentication host's answers (lass_relay.h), a "display" connection publishes its
// screen and takes input (display_server.h), a "line" connection takes a seat on the telephone
// switch (telephone_switch.h), and a "query" is answered the device's view of windows.
#pragma once

#include <atomic>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

  private:
    struct Peer;
    void Accept();
    void Serve(std::shared_ptr<Peer> peer);

    std::filesystem::path root_;
    DisplayServer& display_;
    LassRelay& lass_;
    TelephoneSwitch& phone_;
    int listen_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    struct Connection {
        std::shared_ptr<Peer> peer;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    std::list<Connection> connections_;
};

}  // namespace handheld::daemon
