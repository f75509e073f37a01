// The device's screen as the page follows it: GET /api/screen/events, one event per change of the
// screen, read as it comes (no polling).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace bench {

class ScreenStream {
  public:
    // Opens the stream of the daemon on 127.0.0.1:`port`; Open() tells whether it did.
    explicit ScreenStream(int port);
    ~ScreenStream();
    ScreenStream(const ScreenStream&) = delete;
    ScreenStream& operator=(const ScreenStream&) = delete;

    bool Open() const { return socket_ >= 0; }

    // The screen's JSON as the last event read carried it.
    using Test = std::function<bool(std::string_view screen)>;
    // Reads events until the newest one read passes `test` (the one read last may already);
    // false on time-out or when the stream ends.
    bool WaitUntil(const Test& test, std::chrono::milliseconds timeout);

  private:
    // Reads what has come, at most until `deadline`; false when nothing more can come in time.
    bool ReadMore(std::chrono::steady_clock::time_point deadline);
    // Takes the whole chunks of the buffer as events; true when one of them was a screen.
    bool TakeEvents();

    int socket_ = -1;
    std::string buffer_;
    bool head_read_ = false;
    std::string screen_;
};

}  // namespace bench
