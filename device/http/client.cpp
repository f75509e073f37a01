/*
 * Client::Send makes one request per call on a fresh non-blocking loopback TCP socket. It connects
 * within the connect timeout, then under one answer deadline sends the whole request, reads up to
 * the end of the head, parses the status line and fields, and reads the body by Content-Length or
 * until the connection closes. Every wait goes through WaitFor's poll, so each step stops at its
 * deadline. Failures come back as text, and chunked answers are refused.
 */
#include "client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace handheld::http {
namespace {

using Clock = std::chrono::steady_clock;

// An answer's head longer than this is not the daemon's.
constexpr std::size_t kLongestAnswerHead = 64 * 1024;

// Owns one descriptor and closes it on destruction. It is -1 when socket() fails, which Connect
// reports. Non-blocking so that no call waits past a deadline; CLOEXEC keeps it out of child
// processes.
class Socket {
  public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Not copyable, so the descriptor is closed exactly once.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

std::string SystemError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Waits for `events` on the socket until `deadline`; the error when it does not come.
std::optional<std::string> WaitFor(int fd, short events, Clock::time_point deadline) {
    // The time left is recomputed on each pass, so restarts after EINTR do not lengthen the wait.
    // Once the deadline has passed, poll runs with 0 and gives "timed out" unless the socket is
    // already ready.
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, events, 0};
        const int n = poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (n > 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return "timed out";
        }
        if (errno != EINTR) {
            return SystemError("poll", errno);
        }
    }
}

std::optional<std::string> Connect(int fd, int port, Clock::time_point deadline) {
    if (fd < 0) {
        // errno is still the one socket() left.
        return SystemError("socket", errno);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return std::nullopt;
    }
    if (errno != EINPROGRESS) {
        return SystemError("connect", errno);
    }
    if (auto error = WaitFor(fd, POLLOUT, deadline)) {
        return "connect: " + *error;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // Being writable does not mean connected; SO_ERROR holds the outcome, e.g. "connection
    // refused".
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0 ? std::nullopt : std::optional(SystemError("connect", error));
}

std::optional<std::string> SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer give an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (auto error = WaitFor(fd, POLLOUT, deadline)) {
                return "sending: " + *error;
            }
        } else {
            return SystemError("send", errno);
        }
    }
    return std::nullopt;
}

// Reads more onto `buffer`; false at the end of the connection.
std::expected<bool, std::string> ReceiveMore(int fd, std::string& buffer,
                                             Clock::time_point deadline) {
    // Returns after the first chunk so the caller can look for the end of the head after each
    // read; it waits only when nothing is ready.
    while (true) {
        char chunk[16 * 1024];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0) {
            return false;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return std::unexpected(SystemError("recv", errno));
        }
        if (auto error = WaitFor(fd, POLLIN, deadline)) {
            return std::unexpected("waiting for the answer: " + *error);
        }
    }
}

// The status and fields of an answer's head; the content length when it gives one.
std::expected<std::optional<std::size_t>, std::string> ReadHead(std::string_view head,
                                                                Answer& answer) {
    // For "HTTP/1.1 200 OK": the "HTTP/1." prefix, a space at index 8 and exactly three digits at
    // 9 to 11. A status line of only 12 characters, with no reason phrase, also passes.
    const std::string_view line = TakeLine(head);
    if (!line.starts_with("HTTP/1.") || line.size() < 12 || line[8] != ' ') {
        return std::unexpected("not an HTTP answer");
    }
    const auto [end, error] = std::from_chars(line.data() + 9, line.data() + 12, answer.status);
    if (error != std::errc() || end != line.data() + 12) {
        return std::unexpected("not an HTTP answer");
    }
    std::optional<std::size_t> length;
    while (!head.empty()) {
        const std::string_view field = TakeLine(head);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) {
            return std::unexpected("a malformed header field in the answer");
        }
        std::string_view value = field.substr(colon + 1);
        // Only leading spaces are stripped, so a trailing space makes "12 " a malformed content
        // length.
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        const std::string_view name = field.substr(0, colon);
        // Chunked bodies are not decoded, so any Transfer-Encoding field is refused.
        if (SameLetters(name, "Transfer-Encoding")) {
            return std::unexpected("the answer is a stream, not one answer");
        }
        if (SameLetters(name, "Content-Length")) {
            std::size_t given = 0;
            const auto [number_end, number_error] =
                std::from_chars(value.data(), value.data() + value.size(), given);
            if (number_error != std::errc() || number_end != value.data() + value.size()) {
                return std::unexpected("a malformed content length in the answer");
            }
            // A later Content-Length replaces an earlier one.
            length = given;
        }
        answer.headers.Add(std::string(name), std::string(value));
    }
    return length;
}

// Bytes a request line cannot carry (spaces, controls, non-ASCII) as %XX, and a '+' in the query,
// which would read as a space; the rest as given.
std::string Escaped(std::string_view target) {
    // "/a b?x=1+2" becomes "/a%20b?x=1%2B2". A '+' before the '?' is kept, and '%' is never
    // escaped.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    bool in_query = false;
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        // Stays true from the first '?' on.
        in_query = in_query || c == '?';
        if (byte <= 0x20 || byte >= 0x7F || (in_query && c == '+') ||
            std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

// The socket is closed on every return by its destructor. The answer deadline starts after
// connecting and covers sending as well as receiving.
std::expected<Answer, std::string> Client::Send(std::string_view method, std::string_view target,
                                                std::string_view body,
                                                std::string_view content_type) const {
    const Socket socket;
    const int fd = socket.fd();
    if (auto error = Connect(fd, port_, Clock::now() + timeouts_.connect)) {
        return std::unexpected(*error);
    }
    const auto deadline = Clock::now() + timeouts_.answer;
    // Connection: close has the server end the connection after one answer, which is what lets a
    // body with no length end at close.
    std::string request = std::string(method) + " " + Escaped(target) +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nConnection: close\r\n";
    if (!content_type.empty()) {
        request += "Content-Type: " + std::string(content_type) + "\r\n";
    }
    // POST and PUT always carry a length, e.g. "Content-Length: 0"; other methods only when they
    // have a body.
    if (!body.empty() || method == "POST" || method == "PUT") {
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n";
    request += body;
    if (auto error = SendAll(fd, request, deadline)) {
        return std::unexpected(*error);
    }

    std::string received;
    std::size_t head_end = std::string::npos;
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
        // Checked before each read, so the head can pass the limit by up to one 16 KiB chunk
        // before it is refused.
        if (received.size() > kLongestAnswerHead) {
            return std::unexpected("the answer's head is too long");
        }
        auto more = ReceiveMore(fd, received, deadline);
        if (!more) {
            return std::unexpected(more.error());
        }
        if (!*more) {
            return std::unexpected("the connection closed before an answer came");
        }
    }
    Answer answer;
    // The head excludes the blank line; the body starts 4 bytes past head_end.
    const auto length = ReadHead(std::string_view(received).substr(0, head_end), answer);
    if (!length) {
        return std::unexpected(length.error());
    }
    const std::size_t body_start = head_end + 4;
    if (method == "HEAD") {
        return answer;  // the length is the body a GET would get; none comes
    }
    // Reads until body_start plus the given length is reached or, with no length, until the
    // connection closes.
    while (!*length || received.size() < body_start + **length) {
        auto more = ReceiveMore(fd, received, deadline);
        if (!more) {
            return std::unexpected(more.error());
        }
        if (!*more) {
            if (*length) {
                return std::unexpected("the connection closed before the whole answer came");
            }
            break;  // no length: the answer ends with the connection
        }
    }
    // Bytes past the given length are dropped; with no length, npos takes everything to the end.
    answer.body = received.substr(body_start, length->value_or(std::string::npos));
    return answer;
}

}  // namespace handheld::http
