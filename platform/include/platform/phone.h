// The phone: placing calls, the device's own number and its call log.
//
// The call log (<root>/phone.db) holds every incoming call with its outcome and every number
// dialled with PhoneMakeCall; every process of the device and its tools read the same log.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct PHONEMAKECALLINFO {
    DWORD cbSize;  // sizeof(PHONEMAKECALLINFO)
    DWORD dwFlags;
    PCWSTR pszDestAddress;
    PCWSTR pszAppName;  // reserved: null
    PCWSTR pszCalledParty;
    PCWSTR pszComment;  // reserved: null
};

inline constexpr DWORD PMCF_DEFAULT = 0x00000001;
inline constexpr DWORD PMCF_PROMPTBEFORECALLING = 0x00000002;
inline constexpr std::size_t TAPIMAXDESTADDRESSSIZE = 80;  // characters, terminator included
inline constexpr std::size_t TAPIMAXCALLEDPARTYSIZE = 40;

// Dials pszDestAddress as written (the number is not checked) and records it in the call log.
// 0 on success; E_INVALIDARG for a bad record, E_NOTIMPL for PMCF_PROMPTBEFORECALLING (this
// device has nobody to ask), E_FAIL when the log cannot be written. A called-party name longer
// than TAPIMAXCALLEDPARTYSIZE - 1 characters is cut.
LONG PhoneMakeCall(PHONEMAKECALLINFO* info);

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
