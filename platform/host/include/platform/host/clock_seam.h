// The device clock and its test seam.
//
// The device clock is the host clock plus the device's offset, which `handheld clock set` keeps in
// <root>/clock (milliseconds, as decimal text). A test replaces the host clock with a fake one:
// SetFakeTime and AdvanceFakeTime move it, Sleep advances it instead of waiting, and
// WaitForSingleObject with a time-out that expires advances it by the time-out. The fake time is
// exported as HANDHELD_FAKE_TIME (milliseconds since 1970-01-01 UTC), so programs started from the
// test read the same clock; each process then advances its own copy.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/time.h"

namespace platform::clock {

// Milliseconds since 1970-01-01 00:00 UTC on the device clock.
std::int64_t DeviceNowMs();

// Fake host clock; ClearFakeTime returns to the real one.
void SetFakeTime(std::int64_t unix_ms);
void AdvanceFakeTime(std::int64_t ms);
void ClearFakeTime();
bool FakeTimeActive();

// The device's offset from the host clock.
std::int64_t DeviceOffsetMs();
bool SetDeviceOffsetMs(std::int64_t offset);

// Conversions between SYSTEMTIME and milliseconds since the epoch; `local` uses the host's time
// zone. The SYSTEMTIME form is refused (nullopt) when a field is out of range.
SYSTEMTIME ToSystemTime(std::int64_t unix_ms, bool local);
std::optional<std::int64_t> FromSystemTime(const SYSTEMTIME& time, bool local);

}  // namespace platform::clock
