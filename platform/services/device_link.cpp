/*
 * Connects a process to the device socket under the device root and exchanges newline-terminated
 * text lines over it. Connect builds the socket path with SocketPath, opens a Unix stream socket,
 * retries connect on EINTR, and sends a Hello line naming the role, pid and program; any failure
 * yields a default Connection instead. Connection owns the descriptor and a receive buffer. Send
 * adds the newline and loops until every byte is written, while Receive hands out one buffered
 * line at a time and reads more only when no complete line is buffered. Shutdown stops traffic
 * both ways but leaves closing to the destructor or move assignment.
 */
#include "platform/host/device_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/host/device_messages.h"
#include "platform/host/device_root.h"

namespace platform::device_link {

std::filesystem::path SocketPath(const std::filesystem::path& root) {
    return root / "device.sock";
}

// Closes the descriptor this object holds before taking the other's, and sets the other's to -1 so
// its destructor closes nothing; self-assignment changes nothing.
Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = other.fd_;
        buffer_ = std::move(other.buffer_);
        other.fd_ = -1;
    }
    return *this;
}

Connection::~Connection() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool Connection::Send(std::string_view line) {
    if (fd_ < 0) {
        return false;
    }
    // The copy exists to append the newline that ends every line on the wire.
    std::string data(line);
    data += '\n';
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE;
        // a partial write resumes from `done`.
        const ssize_t n = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> Connection::Receive(std::optional<std::chrono::milliseconds> timeout,
                                               bool* timed_out) {
    if (timed_out != nullptr) {
        *timed_out = false;
    }
    if (fd_ < 0) {
        return std::nullopt;
    }
    // The deadline is fixed once, so EINTR retries and several reads share one total budget; with
    // no timeout it is never read.
    const auto deadline =
        std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    while (true) {
        // Buffered lines are served before any new read; the newline is dropped and bytes after it
        // stay for the next call.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (timeout) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            // Negative time left is clamped to 0 so poll only checks readiness, e.g. a 250 ms
            // timeout with 300 ms already spent polls with 0.
            const int ready = poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                if (timed_out != nullptr) {
                    *timed_out = true;
                }
                return std::nullopt;
            }
        }
        char chunk[16384];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means the peer closed; this call then returns nothing even if part of a
        // line is buffered.
        if (n <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void Connection::Shutdown() {
    if (fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
    }
}

std::string ProgramName() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("?") : exe.filename().string();
}

Connection Connect(Role role) {
    const std::string path = SocketPath(DeviceRoot()).string();
    sockaddr_un address{};
    // sun_path must hold the path plus its terminating NUL, so a path exactly sizeof(sun_path)
    // long is refused.
    if (path.size() >= sizeof(address.sun_path)) {
        return {};
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    // Wrapping fd right away lets every early return below close the socket through the
    // destructor.
    Connection connection(fd);
    int result = 0;
    do {
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return {};
    }
    // The Hello must be the first line the peer receives; if it cannot be sent, the socket is
    // dropped.
    if (!connection.Send(ToLine(Hello{role, static_cast<long>(getpid()), ProgramName()}))) {
        return {};
    }
    return connection;
}

}  // namespace platform::device_link
