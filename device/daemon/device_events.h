// The platform events the device can raise, and the command line each one hands to the programs
// registered for it (CeRunAppAtEvent).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace handheld::daemon {

enum class DeviceEvent { kWake, kSyncEnd, kNetDisconnect, kRs232, kDeviceAdd, kDeviceRemove };

// The event's number in the notification registrations (NOTIFICATION_EVENT_*).
LONG EventNumber(DeviceEvent event);

// "wake", "sync-end", "net-disconnect", "rs232": the tool's words for the plain events.
std::optional<DeviceEvent> PlainEventFromName(std::string_view name);
std::string_view EventName(DeviceEvent event);

// The command line a registered program receives. Device changes carry the device's name:
// "AppRunDeviceChange /ADD DSK1:".
std::u16string EventCommandLine(DeviceEvent event, std::u16string_view device = {});

// A device name as the platform reports it: a few letters and digits ending in a colon
// ("DSK1:", "WAP1:"), at most kMaxDeviceNameChars characters, nothing that would split the
// command line.
inline constexpr std::size_t kMaxDeviceNameChars = 15;
bool IsValidDeviceName(std::string_view name);

// The storage card's device name.
inline constexpr char kStorageCardName[] = "DSK1:";
// What the platform announces as it starts up.
inline constexpr char16_t kStartupDeviceName[] = u"WAP1:";

// Command lines of the other starts.
inline constexpr char16_t kTimerCommandLine[] = u"AppRunAtTime";
// "/notify \"NAME\"" for a registry notification.
std::u16string NotifyCommandLine(std::u16string_view name);

}  // namespace handheld::daemon
