#include "api_server.h"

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
#include <expected>
#include <optional>
#include <nlohmann/json.hpp>

#include "request_guard.h"

namespace handheld::daemon {
namespace {

using Clock = std::chrono::steady_clock;

// A request head longer than this is not one the API sends.
constexpr std::size_t kLongestHead = 16 * 1024;
// A connection is closed after this many answers (a new one costs the client nothing).
constexpr std::size_t kAnswersPerConnection = 100;

// The listener's accepted sockets are handed to the reader at once: the server's own pool would
// give each connection a thread for its whole life.
class HandOverQueue final : public httplib::TaskQueue {
  public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

struct Refusal {
    int status;
    std::string message;
};

// The size of the first whole request in `buffer` (head and body), 0 while it is not all there, or
// why it is refused.
std::expected<std::size_t, Refusal> WholeRequest(std::string_view buffer,
                                                 std::size_t longest_body) {
    const std::size_t head_end = buffer.find("\r\n\r\n");
    if (head_end == std::string_view::npos) {
        if (buffer.size() > kLongestHead) {
            return std::unexpected(Refusal{431, "the request's head is too long"});
        }
        return 0;
    }
    std::size_t body = 0;
    std::string_view head = buffer.substr(0, head_end + 2);
    head.remove_prefix(std::min(head.find("\r\n") + 2, head.size()));  // the request line
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(std::min(end + 2, head.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;  // the server's parser answers a malformed head
        }
        const std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
        if (SameLetters(name, "Transfer-Encoding")) {
            return std::unexpected(Refusal{411, "a request's body must come with its length"});
        }
        if (SameLetters(name, "Content-Length")) {
            const auto [end_of_number, error] =
                std::from_chars(value.data(), value.data() + value.size(), body);
            if (error != std::errc() || end_of_number != value.data() + value.size()) {
                return std::unexpected(Refusal{400, "not a content length"});
            }
        }
    }
    if (body > longest_body) {
        return std::unexpected(Refusal{413, "the request is too large"});
    }
    const std::size_t whole = head_end + 4 + body;
    return buffer.size() >= whole ? whole : 0;
}

const char* StatusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Service Unavailable";
    }
}

void CloseSocket(int fd) {
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// Milliseconds from now to `deadline`, at least 0.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// One request's view of its connection: reads what the reader gathered (the whole request is
// there), writes to the socket within the answer wait.
class ConnectionStream final : public httplib::Stream {
  public:
    ConnectionStream(int fd, std::string_view buffer, std::chrono::milliseconds answer_wait)
        : fd_(fd), buffer_(buffer), answer_wait_(answer_wait) {}

    bool is_readable() const override { return taken_ < buffer_.size(); }
    bool is_writable() const override { return !failed_; }

    ssize_t read(char* ptr, size_t size) override {
        const std::size_t n = std::min(size, buffer_.size() - taken_);
        std::memcpy(ptr, buffer_.data() + taken_, n);
        taken_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (failed_) {
            return -1;
        }
        // The wait starts with the answer, not with the request: a route may wait for a program.
        if (!writing_) {
            writing_ = true;
            deadline_ = Clock::now() + answer_wait_;
        }
        std::size_t sent = 0;
        while (sent < size) {
            pollfd out{fd_, POLLOUT, 0};
            const int ready = poll(&out, 1, MillisecondsUntil(deadline_));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                failed_ = true;  // a client that does not take its answer loses it
                return -1;
            }
            const ssize_t n = send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (n <= 0) {
                failed_ = true;
                return -1;
            }
            sent += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            Describe(address, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            Describe(address, ip, port);
        }
    }

    socket_t socket() const override { return fd_; }
    std::size_t taken() const { return taken_; }

  private:
    static void Describe(const sockaddr_storage& address, std::string& ip, int& port) {
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
        }
        ip = text;
    }

    int fd_;
    std::string_view buffer_;
    std::size_t taken_ = 0;
    std::chrono::milliseconds answer_wait_;
    bool writing_ = false;
    bool failed_ = false;
    Clock::time_point deadline_{};
};

// The connection the worker on this thread is answering, for HandOverConnection.
struct Answering {
    int fd = -1;
    bool handed_over = false;
};
thread_local Answering* answering = nullptr;

}  // namespace

bool HandOverConnection(const std::function<bool(int socket)>& take) {
    if (answering == nullptr || answering->handed_over || !take(answering->fd)) {
        return false;
    }
    answering->handed_over = true;
    return true;
}

ApiServer::ApiServer(ApiServerLimits limits, std::function<void(std::string_view)> log)
    : limits_(limits), log_(std::move(log)) {
    new_task_queue = [] { return new HandOverQueue; };
    set_payload_max_length(limits_.longest_request);
    // What the answers' Keep-Alive header tells the client.
    set_keep_alive_max_count(kAnswersPerConnection);
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits_.request_wait).count());
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;  // the reader then looks again at each deadline
    }
    threads_.emplace_back([this] { ReadLoop(); });
    for (std::size_t i = 0; i < limits_.workers; ++i) {
        threads_.emplace_back([this] { WorkLoop(); });
    }
}

int ApiServer::BindLoopback(int port) {
    const int bound =
        port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        return -1;
    }
    // The server library listens with a queue of 5 and keeps its socket to itself: find the
    // listening socket by its address and listen again with the system's longest queue.
    for (int fd = 0; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t address_size = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &address_size) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == bound &&
            address.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            ::listen(fd, SOMAXCONN);
            break;
        }
    }
    return bound;
}

ApiServer::~ApiServer() {
    Close();
    for (const int fd : wake_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

std::size_t ApiServer::OpenConnections() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void ApiServer::Wake() {
    if (wake_[1] >= 0) {
        const char byte = 1;
        const ssize_t written = write(wake_[1], &byte, 1);
        (void)written;  // full: the reader is already woken
    }
}

void ApiServer::Close() {
    {
        std::lock_guard lock(mutex_);
        if (closing_ && threads_.empty()) {
            return;
        }
        closing_ = true;
    }
    work_ready_.notify_all();
    Wake();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    std::lock_guard lock(mutex_);
    for (const Connection& connection : arriving_) {
        CloseSocket(connection.fd);
    }
    for (const Connection& connection : requests_) {
        CloseSocket(connection.fd);
    }
    open_ -= arriving_.size() + requests_.size();
    arriving_.clear();
    requests_.clear();
}

void ApiServer::Refuse(int fd, int status, std::string_view message) {
    const std::string body = nlohmann::json{{"error", message}}.dump();
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    const ssize_t sent = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    // What the client already sent is read away, so that closing does not reset the connection
    // before the client has read the answer.
    shutdown(fd, SHUT_WR);
    char discard[4096];
    while (recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0) {
    }
    close(fd);
    if (log_) {
        log_("connection refused: " + std::string(message) + " (" + std::to_string(status) + ")");
    }
}

bool ApiServer::process_and_close_socket(socket_t sock) {
    {
        std::unique_lock lock(mutex_);
        if (!closing_ && open_ < limits_.connections) {
            ++open_;
            arriving_.push_back(Connection{
                .fd = sock, .buffer = {}, .deadline = Clock::now() + limits_.request_wait});
            lock.unlock();
            Wake();
            return true;
        }
    }
    Refuse(sock, 503,
           "too many connections: the device serves " + std::to_string(limits_.connections) +
               " at once");
    return false;
}

void ApiServer::ReadLoop() {
    std::vector<Connection> waiting;
    std::vector<pollfd> fds;
    // Each connection leaves the reader once: to a worker, refused, or closed.
    const auto leave = [this](Connection& connection, std::optional<Refusal> refusal) {
        if (refusal) {
            Refuse(connection.fd, refusal->status, refusal->message);
        } else {
            CloseSocket(connection.fd);
        }
        connection.fd = -1;
        std::lock_guard lock(mutex_);
        --open_;
    };
    // A whole request goes to a worker; true when the connection left the reader.
    const auto look = [this, &leave](Connection& connection) {
        const auto whole = WholeRequest(connection.buffer, limits_.longest_request);
        if (!whole) {
            leave(connection, whole.error());
            return true;
        }
        if (*whole == 0) {
            return false;
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(connection));
        }
        connection.fd = -1;
        work_ready_.notify_one();
        return true;
    };
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (closing_) {
                break;
            }
            for (Connection& connection : arriving_) {
                waiting.push_back(std::move(connection));
            }
            arriving_.clear();
        }
        // Arrivals may bring a request whole (the rest of a pipelined one), and deadlines pass.
        const auto now = Clock::now();
        Clock::time_point next = now + std::chrono::seconds(60);
        for (Connection& connection : waiting) {
            if (look(connection)) {
                continue;
            }
            if (connection.deadline <= now) {
                leave(connection, std::nullopt);
                continue;
            }
            next = std::min(next, connection.deadline);
        }
        std::erase_if(waiting, [](const Connection& connection) { return connection.fd < 0; });

        fds.assign(1, pollfd{wake_[0], POLLIN, 0});
        for (const Connection& connection : waiting) {
            fds.push_back(pollfd{connection.fd, POLLIN, 0});
        }
        const int ready =
            poll(fds.data(), fds.size(), wake_[0] >= 0 ? MillisecondsUntil(next) : 50);
        if (ready <= 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            Connection& connection = waiting[i - 1];
            char chunk[16 * 1024];
            const ssize_t got = recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (got <= 0) {
                leave(connection, std::nullopt);  // the client went away
                continue;
            }
            connection.buffer.append(chunk, static_cast<std::size_t>(got));
            look(connection);
        }
        std::erase_if(waiting, [](const Connection& connection) { return connection.fd < 0; });
    }
    for (Connection& connection : waiting) {
        leave(connection, std::nullopt);
    }
}

void ApiServer::WorkLoop() {
    while (true) {
        Connection connection;
        {
            std::unique_lock lock(mutex_);
            work_ready_.wait(lock, [this] { return closing_ || !requests_.empty(); });
            if (requests_.empty()) {
                return;
            }
            connection = std::move(requests_.front());
            requests_.pop_front();
        }
        Answer(std::move(connection));
    }
}

void ApiServer::Answer(Connection connection) {
    ConnectionStream stream(connection.fd, connection.buffer, limits_.answer_wait);
    Answering state{.fd = connection.fd};
    answering = &state;
    const bool last = ++connection.answered >= kAnswersPerConnection;
    bool client_closes = false;
    const bool answered = process_request(stream, last, client_closes, nullptr);
    answering = nullptr;

    std::unique_lock lock(mutex_);
    if (state.handed_over) {
        --open_;
        return;
    }
    if (!answered || client_closes || last || closing_) {
        --open_;
        lock.unlock();
        CloseSocket(connection.fd);
        return;
    }
    connection.buffer.erase(0, stream.taken());
    connection.deadline = Clock::now() + limits_.request_wait;
    arriving_.push_back(std::move(connection));
    lock.unlock();
    Wake();
}

}  // namespace handheld::daemon
