/*
 * Follows the daemon's screen over a server-sent event stream on loopback. The constructor
 * connects and sends the GET once. WaitUntil then alternates ReadMore, which appends whatever recv
 * returns to buffer_ before the deadline, and TakeEvents, which strips the HTTP head once and cuts
 * whole chunks out of buffer_, keeping the data line of the newest one in screen_. Any failure to
 * connect, send, read or get a 200 status closes the socket and sets socket_ to -1; after that
 * ReadMore returns false at once, so every later wait fails.
 */
#include "screen_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {
namespace {

constexpr std::string_view kData = "data: ";

}  // namespace

ScreenStream::ScreenStream(int port) {
    // SOCK_CLOEXEC closes the socket in processes started through exec, so spawned children do not
    // hold the connection open.
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request =
        "GET /api/screen/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nAccept: text/event-stream\r\n\r\n";
    // A failed socket() stops the chain before connect. send must take the whole request in one
    // call, and MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE.
    if (socket_ < 0 ||
        connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        send(socket_, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
        if (socket_ >= 0) {
            close(socket_);
        }
        socket_ = -1;
    }
}

ScreenStream::~ScreenStream() {
    if (socket_ >= 0) {
        close(socket_);
    }
}

bool ScreenStream::WaitUntil(const Test& test, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The screen kept from an earlier wait is tested first, so a state reached before this call
    // passes without reading anything.
    if (!screen_.empty() && test(screen_)) {
        return true;
    }
    while (ReadMore(deadline)) {
        if (TakeEvents() && test(screen_)) {
            return true;
        }
    }
    return false;
}

bool ScreenStream::ReadMore(std::chrono::steady_clock::time_point deadline) {
    if (socket_ < 0) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{socket_, POLLIN, 0};
    // A deadline already past, a poll time-out (0) or a poll error all end the wait without
    // touching the socket.
    if (left.count() < 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) {
        return false;
    }
    char bytes[65536];
    const ssize_t n = recv(socket_, bytes, sizeof bytes, 0);
    // 0 means the daemon closed the stream. The socket is closed here so that Open() reports false
    // from then on.
    if (n <= 0) {
        close(socket_);
        socket_ = -1;
        return false;
    }
    buffer_.append(bytes, static_cast<std::size_t>(n));
    return true;
}

bool ScreenStream::TakeEvents() {
    if (!head_read_) {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) {
            return false;
        }
        // Any status other than 200 ends the stream, because the body would then not be events.
        if (!buffer_.starts_with("HTTP/1.1 200")) {
            close(socket_);
            socket_ = -1;
            return false;
        }
        buffer_.erase(0, end + 4);
        head_read_ = true;
    }
    // The daemon sends each event as one chunk of the chunked answer.
    bool screen = false;
    while (true) {
        const std::size_t line_end = buffer_.find("\r\n");
        if (line_end == std::string::npos) {
            return screen;
        }
        // The chunk-size line is hex. For example, "1a\r\n" gives 26, and that chunk is taken only
        // once all 2+2+26+2 = 32 bytes of size line, data and closing CRLF are buffered.
        const std::size_t size = std::strtoul(buffer_.c_str(), nullptr, 16);
        if (buffer_.size() < line_end + 2 + size + 2) {
            return screen;
        }
        const std::string_view event(buffer_.data() + line_end + 2, size);
        if (const std::size_t data = event.find(kData); data != std::string_view::npos) {
            const std::size_t data_end = event.find('\n', data);
            // When no newline follows the data, data_end is npos and substr takes the rest of the
            // event. Each later event overwrites screen_, so only the newest one counts.
            screen_.assign(event.substr(data + kData.size(), data_end - data - kData.size()));
            screen = true;
        }
        buffer_.erase(0, line_end + 2 + size + 2);
    }
}

}  // namespace bench
