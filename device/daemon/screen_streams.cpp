#include "screen_streams.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "display_server.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// How often a quiet stream says it is still there.
constexpr std::chrono::seconds kKeepAlive{15};

// The screen's programs publish their texts: bad UTF-8 goes out as U+FFFD rather than failing.
std::string ScreenEvent(const Json& screen) {
    return "event: screen\ndata: " + screen.dump(-1, ' ', false, Json::error_handler_t::replace) +
           "\n\n";
}

std::uint64_t VersionOf(const Json& screen) {
    return screen.value("version", std::uint64_t{0});
}

void CloseSocket(int socket) {
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

}  // namespace

ScreenStreams::ScreenStreams(DisplayServer& display, std::size_t limit)
    : display_(display), limit_(limit), thread_([this] { Run(); }) {}

ScreenStreams::~ScreenStreams() {
    display_.Close();  // already closed on a clean stop; on a failed start it ends the wait
    thread_.join();
    EndAll();
}

bool ScreenStreams::HasRoom() const {
    std::lock_guard lock(mutex_);
    return !ended_ && streams_.size() < limit_;
}

std::size_t ScreenStreams::Open() const {
    std::lock_guard lock(mutex_);
    return streams_.size();
}

bool ScreenStreams::Send(int socket, const std::string& text) {
    // One chunk of the chunked response; a client whose buffer is full is not waited for.
    char size[32];
    const int length = std::snprintf(size, sizeof size, "%zx\r\n", text.size());
    const std::string chunk = std::string(size, static_cast<std::size_t>(length)) + text + "\r\n";
    return send(socket, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(chunk.size());
}

bool ScreenStreams::Adopt(int socket) {
    std::lock_guard lock(mutex_);
    if (ended_ || streams_.size() >= limit_ || display_.Closed()) {
        return false;
    }
    const Json screen = display_.Current();
    if (!Send(socket, ScreenEvent(screen))) {
        return false;
    }
    streams_.push_back(Stream{socket, VersionOf(screen)});
    return true;
}

void ScreenStreams::Run() {
    std::uint64_t version = 0;
    while (true) {
        const std::optional<Json> screen = display_.WaitForChange(version, kKeepAlive);
        if (display_.Closed()) {
            break;
        }
        std::lock_guard lock(mutex_);
        std::string event;
        if (screen) {
            version = VersionOf(*screen);
            event = ScreenEvent(*screen);
        }
        std::erase_if(streams_, [&](Stream& stream) {
            // A stream adopted after this change was read already has it.
            const bool sent = screen ? stream.seen >= version || Send(stream.socket, event)
                                     : Send(stream.socket, ": keep-alive\n\n");
            if (!sent) {
                CloseSocket(stream.socket);
                return true;
            }
            if (screen) {
                stream.seen = std::max(stream.seen, version);
            }
            return false;
        });
    }
}

void ScreenStreams::EndAll() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    for (const Stream& stream : streams_) {
        const char kLastChunk[] = "0\r\n\r\n";
        const ssize_t sent =
            send(stream.socket, kLastChunk, sizeof kLastChunk - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)sent;
        CloseSocket(stream.socket);
    }
    streams_.clear();
}

}  // namespace handheld::daemon
