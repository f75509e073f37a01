// The host side of platform/phone.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/phone.h"

namespace platform::phone {

enum class CallDirection { kIncoming, kOutgoing };
enum class CallOutcome {
    kRinging,   // incoming, nobody dropped or accepted it
    kDropped,   // incoming, dropped by a program that screens calls
    kAccepted,  // incoming, accepted (let through to ring for the user)
    kDialled,   // outgoing
};
std::string_view OutcomeName(CallOutcome outcome);  // "ringing", "dropped", ...

struct CallRecord {
    std::int64_t id = 0;
    std::int64_t time_ms = 0;  // device clock, milliseconds since 1970 UTC
    CallDirection direction = CallDirection::kIncoming;
    std::u16string number;  // empty when withheld
    bool withheld = false;
    CallOutcome outcome = CallOutcome::kRinging;
    std::u16string called_party;  // outgoing: the name given to PhoneMakeCall
};

// The log, oldest first; errors name the file.
std::expected<std::vector<CallRecord>, std::string> CallLog();
std::expected<CallRecord, std::string> FindCall(std::int64_t id);

// A phone number as the device takes one (its own, or a caller's): up to 40 of the characters
// 0-9 + * # ( ) - and blank. The error says what is wrong in words a person understands.
std::expected<void, std::string> CheckNumber(std::u16string_view number);

// The device's own number (the cellular line's address): empty until set; a number that
// CheckNumber refuses is not stored.
std::expected<std::u16string, std::string> OwnNumber();
std::expected<void, std::string> SetOwnNumber(std::u16string_view number);

}  // namespace platform::phone
