/*
 * Parses and formats device times in the fixed layout YYYY-MM-DDTHH:MM[:SS], with an optional
 * trailing Z. The parser checks the length and the separator positions, reads each numeric field
 * with Field, and leaves the date's validity and the conversion to milliseconds to
 * platform::clock. It uses local time unless Z was given. Formatting converts back through the
 * same clock, always in local time.
 */
#include "device_time.h"

#include <charconv>
#include <cstdio>

#include "platform/host/clock_seam.h"

namespace handheld::daemon {
namespace {

// Reads exactly `digits` decimal digits at `at`.
std::optional<unsigned> Field(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    // At most four digits are read, so the value stays at or below 9999 and cannot overflow.
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> ParseDeviceTime(std::string_view text) {
    bool utc = false;
    // Z is stripped before the length check. For example, "2024-05-31T21:00Z" (17 characters)
    // becomes 16 characters and is accepted as UTC.
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        utc = true;
        text.remove_suffix(1);
    }
    // YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS
    if (text.size() != 16 && text.size() != 19) {
        return std::nullopt;
    }
    // A space is accepted in place of the T.
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || (text.size() == 19 && text[16] != ':')) {
        return std::nullopt;
    }
    const auto year = Field(text, 0, 4);
    const auto month = Field(text, 5, 2);
    const auto day = Field(text, 8, 2);
    const auto hour = Field(text, 11, 2);
    const auto minute = Field(text, 14, 2);
    // A time without seconds counts as :00.
    const auto second = text.size() == 19 ? Field(text, 17, 2) : std::optional<unsigned>(0);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(*year);
    t.wMonth = static_cast<WORD>(*month);
    t.wDay = static_cast<WORD>(*day);
    t.wHour = static_cast<WORD>(*hour);
    t.wMinute = static_cast<WORD>(*minute);
    t.wSecond = static_cast<WORD>(*second);
    // Field checks only digits, so a month of 13 or a 31 February reaches the clock, which decides
    // whether the date exists.
    return platform::clock::FromSystemTime(t, /*local=*/!utc);
}

std::string FormatDeviceTime(std::int64_t unix_ms) {
    const SYSTEMTIME t = platform::clock::ToSystemTime(unix_ms, /*local=*/true);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    return text;
}

}  // namespace handheld::daemon
