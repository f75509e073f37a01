/*
 * One thread (Run) accepts connections on <root>/device.sock, reads every peer without blocking
 * and feeds its whole lines to HandleLine, which routes them by the State that the peer's first
 * Hello line set. A lass verification marks the peer verifying, which keeps Run from polling it,
 * and queues it under mutex_ for the verifier pool. A verifier answers, puts the peer in returned_
 * and writes to the wake pipe, so Run takes it back and handles any lines that came meanwhile.
 * Drop unregisters the peer from the display server, relay or switch and shuts its socket; Stop
 * sets stopping_, wakes and joins every thread, and removes the socket file.
 */
#include "device_socket_server.h"

#include <fcntl.h>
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

// One connection, held by shared_ptr because verifiers and the senders handed to the display
// server, relay and switch can outlive its place in Run's list.
struct DeviceSocketServer::Peer {
    // kHello until the first line names the role; HandleLine moves it to a role's state only from
    // kHello.
    enum class State { kHello, kLass, kHost, kLine, kDisplay };

    int fd = -1;
    std::mutex write_mutex;
    std::string buffer;       // read, not yet handled (only the reading thread touches it)
    std::size_t scanned = 0;  // of `buffer`, known to hold no line break
    State state = State::kHello;
    std::uint64_t number = 0;  // the host's, the seat's or the display client's
    bool verifying = false;    // its verification is out on a verifier: not read meanwhile

    // The descriptor is closed only when the last owner lets go, so a sender still holding the
    // peer writes to a shut socket rather than to a reused descriptor.
    ~Peer() {
        if (fd >= 0) {
            close(fd);
        }
    }

    // Whole lines go out under the lock: the device's threads answer a program at once.
    bool Send(const std::string& line) {
        // Several threads can answer the same program at once; the lock keeps their lines from
        // interleaving.
        std::lock_guard lock(write_mutex);
        std::string data = line + "\n";
        std::size_t done = 0;
        while (done < data.size()) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
            // would end the daemon; a partial send is continued from `done`.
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

    // Reads what has come; false when the other end closed.
    bool Read() {
        char chunk[65536];
        while (true) {
            // MSG_DONTWAIT lets Run drain the socket without ever blocking the one thread that
            // serves every connection.
            const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                // A short read means the socket was emptied; a full 64 KiB chunk means more may
                // wait, so it reads again.
                if (static_cast<std::size_t>(n) < sizeof chunk) {
                    return true;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // EAGAIN means drained but still open; 0 (the other end closed) or any other error
            // gives false, after the data already read was appended for Handle.
            return n < 0 && errno == EAGAIN;
        }
    }

    // The next whole line, if one has come.
    std::optional<std::string> NextLine() {
        // A screen comes in many reads: each byte is looked at once.
        const auto end = buffer.find('\n', scanned);
        // With no break yet, the next search starts where this one stopped: 100 bytes scanned, 50
        // more arrive, the next find begins at 100.
        if (end == std::string::npos) {
            scanned = buffer.size();
            return std::nullopt;
        }
        // The line excludes its '\n', the erase consumes it, and scanned restarts at 0 because
        // what remains has not been searched.
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        scanned = 0;
        return line;
    }

    // The other end has closed (a requester that was ended while it waited).
    bool Gone() const {
        // A zero timeout makes this a check, not a wait; POLLRDHUP reports a closed writing side
        // even while unread data remains.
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
    // A Unix socket's path must fit sun_path with its terminator, so a deep root cannot listen at
    // all.
    const std::string path = (root_ / "device.sock").string();
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        *error = "the device root's path is too long for its socket (" + path + ")";
        return false;
    }
    address.sun_family = AF_UNIX;
    // Copies the terminating NUL too, which the size check left room for.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The root's lock is ours: a socket file left there is a dead daemon's.
    unlink(path.c_str());
    // SOCK_CLOEXEC keeps programs the daemon starts from inheriting the listening socket.
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The wake pipe is non-blocking so Wake never stalls its caller and Run's drain loop stops
    // once the pipe is empty.
    if (listen_fd_ < 0 ||
        bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listen_fd_, 64) != 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        // The loop thread was never started and listen_fd_ ends at -1, so a later Stop returns at
        // once.
        if (listen_fd_ >= 0) {
            close(listen_fd_);
            listen_fd_ = -1;
        }
        return false;
    }
    // The thread starts last, once every descriptor it polls exists.
    loop_ = std::thread([this] { Run(); });
    return true;
}

// One byte makes Run's poll return; Verify calls this with mutex_ held and Stop right after
// setting stopping_.
void DeviceSocketServer::Wake() {
    const char byte = 1;
    const ssize_t written = write(wake_[1], &byte, 1);
    (void)written;  // a full pipe has woken the loop already
}

void DeviceSocketServer::Run() {
    // Only this thread touches `peers`; `polled` runs parallel to `fds` from index 2.
    std::vector<std::shared_ptr<Peer>> peers;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Peer>> polled;
    // Removing the peer from the list releases Run's reference; its descriptor closes when the
    // last holder lets go.
    const auto drop = [&](const std::shared_ptr<Peer>& peer) {
        Drop(peer);
        std::erase(peers, peer);
    };
    while (true) {
        std::vector<std::pair<std::shared_ptr<Peer>, bool>> returned;
        {
            // stopping_ and returned_ are read under the lock on every pass; the swap keeps the
            // lock brief.
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
            returned.swap(returned_);
        }
        // keep is false when the relay gave no answer or the answer could not be sent.
        for (auto& [peer, keep] : returned) {
            peer->verifying = false;
            // Lines that came while it was verified are handled now.
            if (!keep || !Handle(peer)) {
                drop(peer);
            }
        }
        // fds[0] is the listener, fds[1] the wake pipe and fds[i + 2] belongs to polled[i]; a
        // verifying peer is left out, so its further bytes wait in the kernel.
        fds.assign({pollfd{listen_fd_, POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}});
        polled.clear();
        for (const auto& peer : peers) {
            if (!peer->verifying) {
                fds.push_back(pollfd{peer->fd, POLLIN, 0});
                polled.push_back(peer);
            }
        }
        // No timeout: the thread sleeps until a connection, data, a hang-up or a wake byte.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Every queued wake byte is read, so many wakes cost one pass.
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // revents also reports POLLHUP and POLLERR, which Read then turns into a closed
            // connection.
            if (fds[i + 2].revents == 0) {
                continue;
            }
            const auto& peer = polled[i];
            // What came before the other end closed is handled first.
            const bool open = peer->Read();
            if (!Handle(peer) || !open) {
                drop(peer);
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            // One accept per pass; further waiting connections keep the listener readable for the
            // next poll.
            const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto peer = std::make_shared<Peer>();
                peer->fd = fd;
                peers.push_back(std::move(peer));
            }
        }
    }
    // A verifying peer is left to Stop, which drops it once its verifier has put it in returned_.
    for (const auto& peer : peers) {
        if (!peer->verifying) {
            Drop(peer);
        }
    }
}

bool DeviceSocketServer::Handle(const std::shared_ptr<Peer>& peer) {
    // Stops as soon as a line starts a verification; the lines behind it stay buffered until Run
    // takes the peer back.
    while (!peer->verifying) {
        const auto line = peer->NextLine();
        if (!line) {
            // Nothing a program sends comes near this; a longer line ends the connection.
            return peer->buffer.size() <= kLongestLine;
        }
        if (!HandleLine(peer, *line)) {
            return false;
        }
    }
    return true;
}

bool DeviceSocketServer::HandleLine(const std::shared_ptr<Peer>& peer, const std::string& line) {
    using State = Peer::State;
    // The sender holds the peer by shared_ptr, so a component calling it after Drop gets a failed
    // send rather than a dangling peer.
    auto sender = [peer](const std::string& text) { return peer->Send(text); };
    switch (peer->state) {
        case State::kHello: {
            // The first line must be a Hello; anything else ends the connection.
            const auto hello = ParseMessage<Hello>(line);
            if (!hello) {
                return false;
            }
            switch (hello->role) {
                case Role::kQuery:
                    // A query is one-shot: the view is sent and false ends the connection.
                    peer->Send(ToLine(display_.View()));
                    return false;
                case Role::kLass:
                    peer->state = State::kLass;
                    return true;
                case Role::kHost:
                    peer->state = State::kHost;
                    peer->number = lass_.HostConnected(sender);
                    return true;
                case Role::kLine:
                    peer->state = State::kLine;
                    peer->number = phone_.AddSeat(sender);
                    // The seat's number goes back to the program as Seated; a failed send ends the
                    // connection.
                    return peer->Send(ToLine(Seated{peer->number}));
                case Role::kDisplay:
                    peer->state = State::kDisplay;
                    peer->number = display_.AddClient(hello->pid, hello->program, sender);
                    return true;
            }
            // A role outside the cases above ends the connection.
            return false;
        }
        case State::kLass: {
            const auto message = ParseMessage<LassMessage>(line);
            if (!message) {
                return false;
            }
            // A reload is answered at once; only a verification leaves this thread.
            if (std::holds_alternative<Reload>(*message)) {
                lass_.Reload();
                return peer->Send(ToLine(Reloaded{}));
            }
            // It waits for the person at the lock screen: on a verifier, not here.
            peer->verifying = true;
            std::lock_guard lock(mutex_);
            verifications_.push_back(Verification{peer, std::get<LassVerify>(*message).request});
            // A thread is added only when none is idle and fewer than 16 exist; otherwise an idle
            // verifier is woken, or, with 16 busy, the 17th request waits in the deque.
            if (idle_verifiers_ == 0 && verifiers_.size() < kMostVerifications) {
                verifiers_.emplace_back([this] { Verify(); });
            } else {
                verification_ready_.notify_one();
            }
            return true;
        }
        case State::kHost:
            // An unparsable line from a host, line or display peer is skipped and the connection
            // kept, unlike a bad hello or lass line.
            if (const auto answer = ParseMessage<HostAnswer>(line)) {
                lass_.HostAnswer(*answer);
            }
            return true;
        case State::kLine:
            if (const auto answer = ParseMessage<CallOffered>(line)) {
                phone_.SeatAnswer(peer->number, *answer);
            }
            return true;
        case State::kDisplay: {
            auto message = ParseMessage<DisplayReport>(line);
            if (!message) {
                return true;
            }
            if (auto* screen = std::get_if<ScreenPublish>(&*message)) {
                display_.OnScreen(peer->number, std::move(screen->screen), std::move(screen->text));
            } else {
                auto& handled = std::get<InputHandled>(*message);
                display_.OnHandled(peer->number, handled.seq, std::move(handled.error));
            }
            return true;
        }
    }
    return false;
}

void DeviceSocketServer::Drop(const std::shared_ptr<Peer>& peer) {
    switch (peer->state) {
        // Only roles that registered with another component are unregistered; hello, query and
        // lass peers have nothing to undo.
        case Peer::State::kHost:
            lass_.HostGone(peer->number);
            break;
        case Peer::State::kLine:
            phone_.RemoveSeat(peer->number);
            break;
        case Peer::State::kDisplay:
            display_.RemoveClient(peer->number);
            break;
        default:
            break;
    }
    // Whoever still holds the peer (a sender) finds it closed.
    shutdown(peer->fd, SHUT_RDWR);
}

void DeviceSocketServer::Verify() {
    std::unique_lock lock(mutex_);
    while (true) {
        // The idle count changes under the lock, so HandleLine's test for spawning sees every
        // waiting verifier.
        ++idle_verifiers_;
        verification_ready_.wait(lock, [this] { return stopping_ || !verifications_.empty(); });
        --idle_verifiers_;
        // The queue is checked, not stopping_, so requests already queued are still served after a
        // stop; an empty queue here means the stop.
        if (verifications_.empty()) {
            return;
        }
        Verification verification = std::move(verifications_.front());
        verifications_.pop_front();
        // The lock is released for the verification, which can wait long; Gone lets the relay give
        // up once the requester has closed.
        lock.unlock();
        const auto& peer = verification.peer;
        const auto answer = lass_.Verify(verification.request, [&] { return peer->Gone(); });
        const bool keep = answer && peer->Send(ToLine(*answer));
        lock.lock();
        // Handed back under the lock and followed by a wake, so Run resumes reading the peer on
        // its next pass.
        returned_.emplace_back(peer, keep);
        Wake();
    }
}

void DeviceSocketServer::Stop() {
    // Not started, or already stopped: this makes the destructor after an explicit Stop do
    // nothing.
    if (listen_fd_ < 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    // Idle verifiers wake, see stopping_ with an empty queue and return.
    verification_ready_.notify_all();
    if (loop_.joinable()) {
        loop_.join();
    }
    // A verifier still waiting for its answer returns once the relay closes (the daemon closes it
    // first).
    for (std::thread& verifier : verifiers_) {
        verifier.join();
    }
    verifiers_.clear();
    // Peers returned after the loop had ended are no longer Run's, so they are dropped here.
    for (auto& [peer, keep] : returned_) {
        Drop(peer);
    }
    returned_.clear();
    verifications_.clear();
    close(listen_fd_);
    listen_fd_ = -1;
    for (int& fd : wake_) {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }
    // Removes the socket file so no path to a closed socket is left in the root.
    unlink((root_ / "device.sock").c_str());
}

}  // namespace handheld::daemon
