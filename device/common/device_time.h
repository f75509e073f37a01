// Device times as people and scripts write them: "2024-05-31T21:00:00" (local device time) or
// with a trailing "Z" (UTC). Seconds may be left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace handheld::daemon {

// Milliseconds since 1970-01-01 UTC; nullopt for anything malformed or a date that does not
// exist (31 February).
std::optional<std::int64_t> ParseDeviceTime(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS" in local time.
std::string FormatDeviceTime(std::int64_t unix_ms);

}  // namespace handheld::daemon
