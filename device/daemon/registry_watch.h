// Registry notifications (RegistryNotifyApp): which watches fire after the registry changed.
//
// A watch fires when its value has changed since the device last looked and the new value meets
// the condition, as the platform notifies on a change and not while a condition merely holds. The
// first look at a watch (at boot, or once it is registered) only learns the value.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/notify.h"

namespace handheld::daemon {

// The watched DWORD, or nullopt when the key or value is missing or not a DWORD.
std::optional<DWORD> ReadWatchedValue(const platform::notify::RegistryWatch& watch);

class WatchTracker {
  public:
    using Reader = std::function<std::optional<DWORD>(const platform::notify::RegistryWatch&)>;
    explicit WatchTracker(Reader reader = ReadWatchedValue) : reader_(std::move(reader)) {}

    // The watches that fire now, in the order given.
    std::vector<platform::notify::RegistryWatch> Check(
        const std::vector<platform::notify::RegistryWatch>& watches);

  private:
    struct Seen {
        std::u16string what;  // root, key and value: a changed registration starts afresh
        std::optional<DWORD> value;
    };
    Reader reader_;
    std::map<std::u16string, Seen> seen_;  // by folded notification name
};

}  // namespace handheld::daemon
