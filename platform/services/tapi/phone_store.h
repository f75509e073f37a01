// The phone's records in the device: <root>/phone.db holds the call log and the phone's settings
// (own number, line devices), shared by every process of the device.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/host/phone.h"

namespace platform::phone {

// Adds a call to the log at the device clock's time and returns its id.
std::expected<std::int64_t, std::string> LogCall(CallDirection direction,
                                                 std::u16string_view number, bool withheld,
                                                 CallOutcome outcome,
                                                 std::u16string_view called_party);
std::expected<void, std::string> SetCallOutcome(std::int64_t id, CallOutcome outcome);

// A named setting (nullopt when never set), or an error naming the file.
std::expected<std::optional<std::u16string>, std::string> ReadSetting(const char* name);
std::expected<void, std::string> WriteSetting(const char* name, std::u16string_view value);
std::expected<void, std::string> DeleteSetting(const char* name);

}  // namespace platform::phone
