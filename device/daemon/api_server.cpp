#include "api_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <nlohmann/json.hpp>

#include "http/request_parser.h"

namespace handheld::daemon {
namespace {

using Clock = std::chrono::steady_clock;

// A connection is closed after this many answers (a new one costs the client nothing).
constexpr std::size_t kAnswersPerConnection = 100;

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

// Sends all of `bytes` within `wait`; false when the client does not take them.
bool SendWithin(int fd, std::string_view bytes, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd out{fd, POLLOUT, 0};
        const int ready = poll(&out, 1, MillisecondsUntil(deadline));
        if (ready == 0 || (ready < 0 && errno != EINTR)) {
            return false;  // a client that does not take its answer loses it
        }
    }
    return true;
}

}  // namespace

ApiServer::ApiServer(ApiServerLimits limits, std::function<void(std::string_view)> log)
    : limits_(limits), log_(std::move(log)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;  // the reader then looks again at each deadline
    }
}

int ApiServer::BindLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    const int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        return -1;
    }
    listener_ = fd;
    return ntohs(address.sin_port);
}

void ApiServer::Start(Handler handler) {
    handler_ = std::move(handler);
    threads_.emplace_back([this] { ReadLoop(); });
    for (std::size_t i = 0; i < limits_.workers; ++i) {
        threads_.emplace_back([this] { WorkLoop(); });
    }
}

ApiServer::~ApiServer() {
    Close();
    for (const int fd : wake_) {
        if (fd >= 0) {
            close(fd);
        }
    }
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
    if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
    }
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
    http::Response answer;
    answer.status = status;
    answer.SetContent(nlohmann::json{{"error", message}}.dump(), "application/json");
    const std::string text = http::Serialize(answer, /*keep_alive=*/false);
    const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    // What the client already sent is read away, so that closing does not reset the connection
    // before the client has read the answer.
    // A client that keeps sending is not read away for long: the reader serves everyone.
    shutdown(fd, SHUT_WR);
    char discard[4096];
    for (int i = 0; i < 16 && recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    close(fd);
    if (log_) {
        log_("connection refused: " + std::string(message) + " (" + std::to_string(status) + ")");
    }
}

bool ApiServer::Accept() {
    while (true) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // None waiting (or one that gave up before it was taken), or no descriptor left for
            // it: the connection stays queued, and the listener, still ready, is left alone a
            // while rather than polled again at once.
            return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
        }
        const int no_delay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
        std::unique_lock lock(mutex_);
        if (open_ < limits_.connections) {
            ++open_;
            Connection connection;
            connection.fd = fd;
            connection.deadline = Clock::now() + limits_.request_wait;
            arriving_.push_back(std::move(connection));
            continue;
        }
        lock.unlock();
        Refuse(fd, 503,
               "too many connections: the device serves " + std::to_string(limits_.connections) +
                   " at once");
    }
}

void ApiServer::ReadLoop() {
    std::vector<Connection> waiting;
    std::vector<pollfd> fds;
    // Each connection leaves the reader once: to a worker, refused, or closed.
    const auto leave = [this](Connection& connection, std::optional<http::Refusal> refusal) {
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
        if (connection.buffer.size() < connection.whole_size) {
            return false;  // the body is still coming
        }
        auto parsed =
            http::ParseRequest(connection.buffer, limits_.longest_request, &connection.whole_size);
        if (!parsed) {
            leave(connection, std::move(parsed.error()));
            return true;
        }
        if (!*parsed) {
            if (!connection.continued && http::AwaitsContinue(connection.buffer)) {
                constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                const ssize_t sent = send(connection.fd, kContinue.data(), kContinue.size(),
                                          MSG_NOSIGNAL | MSG_DONTWAIT);
                (void)sent;  // a client that cannot take it sends its body after its own wait
                connection.continued = true;
            }
            return false;
        }
        connection.request = std::move((*parsed)->request);
        connection.request_size = (*parsed)->size;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(connection));
        }
        connection.fd = -1;
        work_ready_.notify_one();
        return true;
    };
    Clock::time_point accept_again{};  // while out of descriptors
    while (true) {
        const std::size_t first_arrival = waiting.size();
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
        // An arrival back from an answer may bring the next request whole (pipelined), and
        // deadlines pass.
        const auto now = Clock::now();
        Clock::time_point next = now + std::chrono::seconds(60);
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Connection& connection = waiting[i];
            if (i >= first_arrival && look(connection)) {
                continue;
            }
            if (connection.deadline <= now) {
                leave(connection, std::nullopt);
                continue;
            }
            next = std::min(next, connection.deadline);
        }
        std::erase_if(waiting, [](const Connection& connection) { return connection.fd < 0; });

        // The listener, the wake-up pipe, then the connections.
        const bool listening = now >= accept_again;
        if (!listening) {
            next = std::min(next, accept_again);
        }
        fds.assign({pollfd{listening ? listener_ : -1, POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}});
        for (const Connection& connection : waiting) {
            fds.push_back(pollfd{connection.fd, POLLIN, 0});
        }
        const int ready =
            poll(fds.data(), fds.size(), wake_[0] >= 0 ? MillisecondsUntil(next) : 50);
        if (ready <= 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0 && !Accept()) {
            accept_again = Clock::now() + std::chrono::milliseconds(100);
            if (log_) {
                log_("connections wait: the daemon has no file descriptor left for them");
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            Connection& connection = waiting[i - 2];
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
            if (closing_) {
                return;  // what is queued is closed unanswered: the device is going down
            }
            connection = std::move(requests_.front());
            requests_.pop_front();
        }
        Answer(std::move(connection));
    }
}

void ApiServer::Answer(Connection connection) {
    http::Response response;
    try {
        handler_(connection.request, response);
    } catch (const std::exception&) {
        response = http::Response();
        response.status = 500;
        response.SetContent(nlohmann::json{{"error", "internal error"}}.dump(), "application/json");
    }
    const bool head_only = connection.request.method == "HEAD";
    const bool keep_alive = connection.request.keep_alive && !response.stream &&
                            ++connection.answered < kAnswersPerConnection;
    const bool sent = SendWithin(
        connection.fd,
        head_only ? http::Head(response, keep_alive) : http::Serialize(response, keep_alive),
        limits_.answer_wait);
    // The head is out: the stream's server has the connection from here on, and this worker goes
    // back to other requests.
    const bool handed_over =
        sent && response.stream && !head_only && response.stream(connection.fd);

    std::unique_lock lock(mutex_);
    if (handed_over) {
        --open_;
        return;
    }
    if (!sent || !keep_alive || closing_) {
        --open_;
        lock.unlock();
        CloseSocket(connection.fd);
        return;
    }
    connection.buffer.erase(0, connection.request_size);
    connection.request = {};
    connection.whole_size = 0;
    connection.continued = false;
    connection.deadline = Clock::now() + limits_.request_wait;
    arriving_.push_back(std::move(connection));
    lock.unlock();
    Wake();
}

}  // namespace handheld::daemon
