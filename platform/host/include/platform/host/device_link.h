// The running device's socket, as the platform's programs reach it: <root>/device.sock, served by
// the device's daemon. Each connection says first what it is (its role), and then exchanges JSON
// lines (one object per line) in the role's protocol: platform/host/device_messages.h. Without a
// running device the connection fails and the platform's services work in the process, as they do
// in tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::device_link {

enum class Role;  // device_messages.h

std::filesystem::path SocketPath(const std::filesystem::path& root);

// A connected socket; closes itself.
class Connection {
  public:
    Connection() = default;
    explicit Connection(int fd) : fd_(fd) {}
    Connection(Connection&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_)) {
        other.fd_ = -1;
    }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Writes the line and its line break whole; false once the peer has gone.
    bool Send(std::string_view line);
    // The next line without its break; nullopt at the end of the stream (or on an error), or
    // when `timeout` passed first (then `*timed_out` is set).
    std::optional<std::string> Receive(std::optional<std::chrono::milliseconds> timeout = {},
                                       bool* timed_out = nullptr);
    // Ends both directions (a reader in another thread sees the end of the stream).
    void Shutdown();

  private:
    int fd_ = -1;
    std::string buffer_;
};

// Connects to the running device's socket and introduces this process in `role`. Not connected
// when no device runs in the root in force.
Connection Connect(Role role);

// This process's program name ("Zadedodu.exe"), for the daemon's records.
std::string ProgramName();

}  // namespace platform::device_link
