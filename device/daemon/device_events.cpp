/*
 * Maps each DeviceEvent to the tool's word, its notification number and the command line its
 * programs receive, all held in one table, kEvents, which every lookup scans in order. Device add
 * and remove share one notification number and differ only by their /ADD or /REMOVE prefix, to
 * which EventCommandLine appends the device's name. IsValidDeviceName and NotifyCommandLine check
 * and build the remaining pieces of those command lines.
 */
#include "device_events.h"

#include <array>

#include "platform/notify.h"

namespace handheld::daemon {
namespace {

// One row of kEvents: the event, the tool's word for it, its notification number and the command
// line its registered programs get.
struct EventInfo {
    DeviceEvent event;
    std::string_view name;
    LONG number;
    std::u16string_view command_line;
};

// The serial-connection word is ours: the suite reacts to no such start, it only needs to differ
// from every word it does react to.
constexpr std::array kEvents = {
    EventInfo{DeviceEvent::kWake, "wake", NOTIFICATION_EVENT_WAKEUP, u"AppRunAfterWakeup"},
    EventInfo{DeviceEvent::kSyncEnd, "sync-end", NOTIFICATION_EVENT_SYNC_END, u"AppRunAfterSync"},
    EventInfo{DeviceEvent::kNetDisconnect, "net-disconnect", NOTIFICATION_EVENT_NET_DISCONNECT,
              u"AppRunAtNetDisconnect"},
    EventInfo{DeviceEvent::kRs232, "rs232", NOTIFICATION_EVENT_RS232_DETECTED,
              u"AppRunAtRs232Detect"},
    EventInfo{DeviceEvent::kDeviceAdd, "device-add", NOTIFICATION_EVENT_DEVICE_CHANGE,
              u"AppRunDeviceChange /ADD "},
    EventInfo{DeviceEvent::kDeviceRemove, "device-remove", NOTIFICATION_EVENT_DEVICE_CHANGE,
              u"AppRunDeviceChange /REMOVE "},
};

// A linear scan of a six-row table, one row for each DeviceEvent value.
const EventInfo& Info(DeviceEvent event) {
    for (const EventInfo& info : kEvents) {
        if (info.event == event) {
            return info;
        }
    }
    return kEvents.front();
}

}  // namespace

LONG EventNumber(DeviceEvent event) {
    return Info(event).number;
}

std::optional<DeviceEvent> PlainEventFromName(std::string_view name) {
    for (const EventInfo& info : kEvents) {
        // The number test rules out both device-change rows, so "device-add" and "device-remove"
        // resolve to nothing here.
        if (info.name == name && info.number != NOTIFICATION_EVENT_DEVICE_CHANGE) {
            return info.event;
        }
    }
    return std::nullopt;
}

std::string_view EventName(DeviceEvent event) {
    return Info(event).name;
}

std::u16string EventCommandLine(DeviceEvent event, std::u16string_view device) {
    std::u16string line(Info(event).command_line);
    // Only device changes carry a device: kDeviceAdd with u"DSK1:" gives "AppRunDeviceChange /ADD
    // DSK1:", the space coming from the table's prefix.
    if (EventNumber(event) == NOTIFICATION_EVENT_DEVICE_CHANGE) {
        line += device;
    }
    return line;
}

bool IsValidDeviceName(std::string_view name) {
    // At least one character must come before the colon: "A:" (size 2) passes, while ":" and
    // "DSK1" fail; the 15-character limit includes the colon.
    if (name.size() < 2 || name.size() > kMaxDeviceNameChars || name.back() != ':') {
        return false;
    }
    // Every character but the last, already known to be the colon, must be an ASCII letter or
    // digit, so no space or quote can reach the command line.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            return false;
        }
    }
    return true;
}

std::u16string NotifyCommandLine(std::u16string_view name) {
    // The name goes in unchanged between quotes: u"Battery" gives /notify "Battery".
    std::u16string line = u"/notify \"";
    line += name;
    line += u"\"";
    return line;
}

}  // namespace handheld::daemon
