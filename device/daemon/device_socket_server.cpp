#include "device_socket_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "display_server.h"
#include "lass_relay.h"
#include "platform/host/device_messages.h"
#include "telephone_switch.h"

namespace handheld::daemon {

using namespace platform::device_link;

namespace {

// Nothing a program sends comes near this (a screen of a few hundred controls); a longer line
// ends the connection.
constexpr std::size_t kLongestLine = 8 * 1024 * 1024;

}  // namespace

struct DeviceSocketServer::Peer {
    int fd = -1;
    std::mutex write_mutex;
    std::string buffer;

    ~Peer() {
        if (fd >= 0) {
            close(fd);
        }
    }

    bool Send(const std::string& line) {
        std::lock_guard lock(write_mutex);
        std::string data = line + "\n";
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<std::string> Receive() {
        while (true) {
            if (const auto end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            if (buffer.size() > kLongestLine) {
                return std::nullopt;
            }
            char chunk[65536];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return std::nullopt;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The other end has closed (a requester that was ended while it waited).
    bool Gone() const {
        pollfd p{fd, POLLRDHUP, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
};

DeviceSocketServer::DeviceSocketServer(std::filesystem::path root, DisplayServer& display,
                                       LassRelay& lass, TelephoneSwitch& phone)
    : root_(std::move(root)), display_(display), lass_(lass), phone_(phone) {}

DeviceSocketServer::~DeviceSocketServer() {
    Stop();
}

bool DeviceSocketServer::Start(std::string* error) {
    const std::string path = (root_ / "device.sock").string();
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        *error = "the device root's path is too long for its socket (" + path + ")";
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The root's lock is ours: a socket file left there is a dead daemon's.
    unlink(path.c_str());
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 ||
        bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listen_fd_, 64) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        if (listen_fd_ >= 0) {
            close(listen_fd_);
            listen_fd_ = -1;
        }
        return false;
    }
    acceptor_ = std::thread([this] { Accept(); });
    return true;
}

void DeviceSocketServer::Accept() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        auto peer = std::make_shared<Peer>();
        peer->fd = fd;
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(mutex_);
        if (stopping_) {
            break;
        }
        // Connections that ended are let go as new ones come.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (*it->done) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        connections_.push_back(Connection{peer, done, std::thread([this, peer, done] {
                                              Serve(peer);
                                              *done = true;
                                          })});
    }
}

void DeviceSocketServer::Serve(std::shared_ptr<Peer> peer) {
    const auto hello_line = peer->Receive();
    const auto hello = hello_line ? ParseMessage<Hello>(*hello_line) : std::nullopt;
    if (!hello) {
        return;
    }
    auto sender = [peer](const std::string& line) { return peer->Send(line); };

    if (hello->role == Role::kQuery) {
        peer->Send(ToLine(display_.View()));
    } else if (hello->role == Role::kLass) {
        while (const auto line = peer->Receive()) {
            const auto message = ParseMessage<LassMessage>(*line);
            if (!message) {
                break;
            }
            if (std::holds_alternative<Reload>(*message)) {
                lass_.Reload();
                peer->Send(ToLine(Reloaded{}));
            } else {
                const auto answer = lass_.Verify(std::get<LassVerify>(*message).request,
                                                 [&] { return peer->Gone(); });
                if (!answer || !peer->Send(ToLine(*answer))) {
                    break;
                }
            }
        }
    } else if (hello->role == Role::kHost) {
        const std::uint64_t host = lass_.HostConnected(sender);
        while (const auto line = peer->Receive()) {
            if (const auto answer = ParseMessage<HostAnswer>(*line)) {
                lass_.HostAnswer(*answer);
            }
        }
        lass_.HostGone(host);
    } else if (hello->role == Role::kLine) {
        const std::uint64_t seat = phone_.AddSeat(sender);
        peer->Send(ToLine(Seated{seat}));
        while (const auto line = peer->Receive()) {
            if (const auto answer = ParseMessage<CallOffered>(*line)) {
                phone_.SeatAnswer(seat, *answer);
            }
        }
        phone_.RemoveSeat(seat);
    } else if (hello->role == Role::kDisplay) {
        const std::uint64_t client = display_.AddClient(hello->pid, hello->program, sender);
        while (const auto line = peer->Receive()) {
            auto message = ParseMessage<DisplayReport>(*line);
            if (!message) {
                continue;
            }
            if (auto* screen = std::get_if<ScreenPublish>(&*message)) {
                display_.OnScreen(client, std::move(screen->screen), std::move(screen->text));
            } else {
                auto& handled = std::get<InputHandled>(*message);
                display_.OnHandled(client, handled.seq, std::move(handled.error));
            }
        }
        display_.RemoveClient(client);
    }
}

void DeviceSocketServer::Stop() {
    if (listen_fd_ < 0) {
        return;
    }
    stopping_ = true;
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::list<Connection> connections;
    {
        std::lock_guard lock(mutex_);
        for (const Connection& c : connections_) {
            shutdown(c.peer->fd, SHUT_RDWR);
        }
        connections.swap(connections_);
    }
    for (Connection& c : connections) {
        c.thread.join();
    }
    close(listen_fd_);
    listen_fd_ = -1;
    unlink((root_ / "device.sock").c_str());
}

}  // namespace handheld::daemon
