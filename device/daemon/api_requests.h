// The JSON API's requests, read and checked before the device acts on any of them: every parser
// takes the raw text a client sent and answers either a request the device can carry out or the
// message of a 400 answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_events.h"

namespace handheld::daemon::api {

using Error = std::string;

// The longest program name or argument text `run` takes.
inline constexpr std::size_t kLongestProgramText = 1024;
// The longest a request may wait for a program.
inline constexpr std::chrono::milliseconds kLongestWait{20000};

struct RunRequest {
    std::u16string program;  // 1 to kLongestProgramText characters, no NUL
    std::u16string args;
};
struct EventRequest {
    bool restart = false;
    DeviceEvent event = DeviceEvent::kWake;  // when not a restart
};
struct DeviceRequest {
    DeviceEvent event = DeviceEvent::kDeviceAdd;  // kDeviceAdd or kDeviceRemove
    std::u16string name;                          // IsValidDeviceName
};
struct RadioRequest {
    std::optional<bool> on;  // exactly one of the two
    std::optional<std::string> operator_name;
};
struct OwnerRequest {
    std::string name;
    std::string email;
};

// A registry value to write: the key as the page names it, the value's name ("" for the default
// value), its type and its bytes as the registry stores them.
struct RegistryValueRequest {
    std::string key;
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};
// The most a value written through the API may hold.
inline constexpr std::size_t kLargestRegistryValue = 64 * 1024;

std::expected<RunRequest, Error> ParseRun(std::string_view body);
std::expected<EventRequest, Error> ParseEvent(std::string_view body);
std::expected<DeviceRequest, Error> ParseDevice(std::string_view body);
std::expected<RadioRequest, Error> ParseRadio(std::string_view body);
// The device time asked for (unix ms).
std::expected<std::int64_t, Error> ParseClock(std::string_view body);
std::expected<OwnerRequest, Error> ParseOwner(std::string_view body);
// {"key", "name", "type", "data"}, "data" in the form GET /api/registry lists it: a text for
// REG_SZ and REG_EXPAND_SZ, a number for REG_DWORD, a list of texts for REG_MULTI_SZ, hex bytes
// for REG_BINARY and REG_NONE.
std::expected<RegistryValueRequest, Error> ParseRegistryValue(std::string_view body);

// "?wait=MS": capped at kLongestWait.
std::expected<std::chrono::milliseconds, Error> ParseWait(std::string_view text);
std::expected<std::uint64_t, Error> ParseProcessId(std::string_view text);
// "?tail=N" lines.
std::expected<std::size_t, Error> ParseTail(std::string_view text);

}  // namespace handheld::daemon::api
