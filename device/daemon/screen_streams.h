// The screen's event streams (GET /api/screen/events), all served by one thread: every open page
// holds a connection here, none holds a request worker (api_server.h). Each stream gets the screen
// at once and then each change, and a comment line when the screen stays the same for a while, so
// that a page notices a daemon that went away. A client that does not read its stream is dropped
// (its page opens a new one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace handheld::daemon {

class DisplayServer;

class ScreenStreams {
  public:
    ScreenStreams(DisplayServer& display, std::size_t limit);
    ~ScreenStreams();  // closes the display (if it is not yet) and ends every stream
    ScreenStreams(const ScreenStreams&) = delete;
    ScreenStreams& operator=(const ScreenStreams&) = delete;

    // Whether one more stream may open.
    bool HasRoom() const;
    // Takes a connection whose response head (200, chunked text/event-stream) went out: sends it
    // the screen and keeps it. False (the connection stays the caller's) when full or closed.
    bool Adopt(int socket);
    std::size_t Open() const;

  private:
    struct Stream {
        int socket;
        std::uint64_t seen;
    };
    void Run();
    // Sends one chunk of the stream; false when the client does not take it.
    static bool Send(int socket, const std::string& text);
    void EndAll();

    DisplayServer& display_;
    std::size_t limit_;
    mutable std::mutex mutex_;
    std::vector<Stream> streams_;
    bool ended_ = false;
    std::thread thread_;
};

}  // namespace handheld::daemon
