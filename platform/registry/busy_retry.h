// Waiting out other processes that hold the hive.
//
// SQLite's busy timeout covers the ordinary case (another process is writing). A few moments are
// not covered by it and fail at once: a log being recovered after a crash, the journal mode
// being switched while a new hive is created. Every hive operation is a whole transaction that
// leaves nothing behind when it fails, so it can simply run again.
#pragma once

#include <algorithm>
#include <chrono>
#include <expected>
#include <thread>

#include "platform/types.h"

namespace platform::registry {

// How long a call waits for other processes before it gives up with ERROR_TIMEOUT.
inline constexpr int kBusyTimeoutMs = 10000;

inline bool IsBusy(LONG result) {
    return result == ERROR_TIMEOUT;
}
template <typename T, typename E>
bool IsBusy(const std::expected<T, E>& result) {
    if (result) {
        return false;
    }
    if constexpr (std::is_same_v<E, LONG>) {
        return IsBusy(result.error());
    } else {
        return IsBusy(result.error().code);
    }
}

// Runs `attempt` until it is not busy or kBusyTimeoutMs have passed.
template <typename Attempt>
auto Retrying(Attempt attempt) -> decltype(attempt()) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(kBusyTimeoutMs);
    auto pause = milliseconds(1);
    for (;;) {
        auto result = attempt();
        if (!IsBusy(result) || steady_clock::now() >= deadline) {
            return result;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, milliseconds(50));
    }
}

}  // namespace platform::registry
