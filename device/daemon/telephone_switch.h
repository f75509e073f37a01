// The device's telephone switch: incoming calls rung from the tool or the page go to every program
// of the device that holds the cellular line open (the programs' "line" seats on the device
// socket), and the call log is read back for the tool and the page. API.md describes the routes,
// the answer to a ring and a call's JSON.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/device_messages.h"
#include "platform/host/phone.h"

namespace handheld::daemon {

// The body of POST /api/call/incoming: the caller's number (checked as the device checks a
// number), or nullopt for a withheld one.
std::expected<std::optional<std::u16string>, std::string> ParseIncomingCall(std::string_view body);

nlohmann::json CallJson(const platform::phone::CallRecord& call);
// The call log as the API answers it, read from the device's store (it works with the device off).
std::expected<nlohmann::json, std::string> CallLogJson();

class TelephoneSwitch {
  public:
    using Sender = std::function<bool(const std::string& line)>;

    // How long a ring waits for the programs to answer: longer than a program waits for its
    // application to decide.
    static constexpr std::chrono::seconds kAnswerBound{8};

    // A program took a seat (its first open line); returns the seat's number.
    std::uint64_t AddSeat(Sender send);
    // The program's answer to the call it was offered.
    void SeatAnswer(std::uint64_t seat, const platform::device_link::CallOffered& answer);
    void RemoveSeat(std::uint64_t seat);

    // Rings the device: logs the call, offers it to every seat, waits for their answers and
    // returns the answer of POST /api/call/incoming. One call at a time.
    std::expected<nlohmann::json, std::string> Ring(const std::optional<std::u16string>& caller);

  private:
    struct Seat {
        Sender send;
        std::int64_t call = 0;  // the call it was last offered
        bool answered = true;
        int lines = 0;
    };

    std::mutex ringing_;  // held for a whole ring
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Seat> seats_;
    std::uint64_t next_seat_ = 1;
};

}  // namespace handheld::daemon
