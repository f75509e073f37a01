// The device's socket, <root>/device.sock: how the device's programs reach the daemon.
//
// Every connection first sends {"hello": ROLE, "pid": N, "program": "NAME"}; then, one JSON object
// per line:
//   "lass"     (VerifyUser, LASSReloadConfig in any program)
//              -> {"verify": REQUEST}   <- {"result": 0|1, "error": N} once the host answered
//              -> {"reload": true}      <- {"ok": true}
//   "host"     (the authentication host)
//              <- {"verify": REQUEST, "id": N}   -> {"id": N, "result": 0|1, "error": N}
//              <- {"reload": true}
//   "display"  (a GUI program's display link)
//              -> {"screen": SNAPSHOT, "text": PICTURE}   whenever its windows change
//              <- {"input": INPUT, "seq": N}              -> {"handled": N[, "error": "why"]}
//              <- {"device": {"foreground": HWND, "windows": [HWND...]}}   when it changes
//   "line"     (a program with the cellular line open: its seat on the telephone switch)
//              <- {"seated": N}, then
//              <- {"offer": ID, "caller": "NUMBER"|null}   -> {"offered": ID, "lines": N, ...}
//   "query"    <- {"foreground": HWND, "windows": [HWND...]}, then the daemon closes
// REQUEST is platform::lass::VerifyRequestToJson's object; INPUT an /api/input request.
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
