// The host side of platform/notify.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/notify.h"

namespace platform::notify {

// What the device's notification service reads back.
struct EventRegistration {
    std::u16string app;
    LONG event;
};
struct TimedRegistration {
    std::u16string app;
    SYSTEMTIME at;  // local device time
};
struct RegistryWatch {
    std::u16string name;
    std::u16string root;  // "HKLM", "HKCU", "HKCR" or "HKU"
    std::u16string sub_key;
    std::u16string value_name;
    std::u16string app;
    NOTIFICATIONCONDITION condition;
};

std::vector<EventRegistration> EventRegistrations();
std::vector<TimedRegistration> TimedRegistrations();
std::vector<RegistryWatch> RegistryWatches();

// Whether a watched value meets its condition (a missing value never does).
bool ConditionMet(const NOTIFICATIONCONDITION& condition, std::optional<DWORD> value);

// Test seam: this process's CeRunAppAtEvent fails (ERROR_ACCESS_DENIED, nothing registered) for
// these events; an empty list restores it.
struct Faults {
    std::vector<LONG> refused_events;
};
void SetFaults(const Faults& faults);

}  // namespace platform::notify
