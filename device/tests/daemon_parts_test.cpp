// The daemon's parts that need no running device: event command lines, device names, device
// times, timer planning, registry-watch edges, the root's lock and the registry values the page
// writes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "api_requests.h"
#include "device_events.h"
#include "device_time.h"
#include "notification_service.h"
#include "platform/host/clock_seam.h"
#include "platform/host/notify.h"
#include "platform/host/strings.h"
#include "registry_watch.h"
#include "root_lock.h"
#include "temp_root.h"

namespace handheld::daemon {
namespace {

using platform::notify::RegistryWatch;
using platform::notify::TimedRegistration;

// Each row pairs an event with the platform notification number it reports and the command line
// its programs get; device changes add "/ADD" or "/REMOVE" and the device name, so removing
// "DSK1:" gives "AppRunDeviceChange /REMOVE DSK1:", while kStartupDeviceName comes out as "WAP1:".
TEST(DeviceEvents, NumbersAndCommandLines) {
    // One table row: the event, the device name passed with it (empty for plain events), and the
    // expected number and command line.
    struct Case {
        DeviceEvent event;
        std::u16string_view device;
        LONG number;
        std::u16string_view line;
    };
    const Case cases[] = {
        {DeviceEvent::kWake, u"", NOTIFICATION_EVENT_WAKEUP, u"AppRunAfterWakeup"},
        {DeviceEvent::kSyncEnd, u"", NOTIFICATION_EVENT_SYNC_END, u"AppRunAfterSync"},
        {DeviceEvent::kNetDisconnect, u"", NOTIFICATION_EVENT_NET_DISCONNECT,
         u"AppRunAtNetDisconnect"},
        {DeviceEvent::kRs232, u"", NOTIFICATION_EVENT_RS232_DETECTED, u"AppRunAtRs232Detect"},
        {DeviceEvent::kDeviceAdd, u"DSK1:", NOTIFICATION_EVENT_DEVICE_CHANGE,
         u"AppRunDeviceChange /ADD DSK1:"},
        {DeviceEvent::kDeviceRemove, u"DSK1:", NOTIFICATION_EVENT_DEVICE_CHANGE,
         u"AppRunDeviceChange /REMOVE DSK1:"},
        {DeviceEvent::kDeviceAdd, kStartupDeviceName, NOTIFICATION_EVENT_DEVICE_CHANGE,
         u"AppRunDeviceChange /ADD WAP1:"},
        // Only device changes carry a device name.
        {DeviceEvent::kWake, u"DSK1:", NOTIFICATION_EVENT_WAKEUP, u"AppRunAfterWakeup"},
    };
    for (const Case& c : cases) {
        // Labels a failure with the event's name; the two kWake rows share a label and differ only
        // in the device passed.
        SCOPED_TRACE(EventName(c.event));
        EXPECT_EQ(EventNumber(c.event), c.number);
        // For the last row this shows that a wake ignores the "DSK1:" it is handed and keeps its
        // plain line.
        EXPECT_EQ(EventCommandLine(c.event, c.device), c.line);
    }
    // A named notification's command line is "/notify" followed by the name in double quotes.
    EXPECT_EQ(NotifyCommandLine(u"WirelessModeoff"), u"/notify \"WirelessModeoff\"");
}

// Only the four lowercase words of the plain events map to an event; device events, other cases,
// empty text, unknown words and a trailing space all give no event.
TEST(DeviceEvents, ToolWordsNameOnlyThePlainEvents) {
    EXPECT_EQ(PlainEventFromName("wake"), DeviceEvent::kWake);
    EXPECT_EQ(PlainEventFromName("sync-end"), DeviceEvent::kSyncEnd);
    EXPECT_EQ(PlainEventFromName("net-disconnect"), DeviceEvent::kNetDisconnect);
    EXPECT_EQ(PlainEventFromName("rs232"), DeviceEvent::kRs232);
    for (const char* other : {"device-add", "device-remove", "Wake", "", "restart", "wake "}) {
        EXPECT_EQ(PlainEventFromName(other), std::nullopt) << other;
    }
}

// Names the cases accept: letters or digits ending in one colon, lower case allowed, at most 15
// characters with the colon; a missing colon, a bare colon, spaces, quotes, a second colon and a
// slash are refused.
TEST(DeviceEvents, DeviceNames) {
    const std::pair<const char*, bool> cases[] = {
        {"DSK1:", true},
        {"WAP1:", true},
        {"dsk9:", true},
        {"ABCDEFGHIJKLMN:", true},  // 15 characters
        {"ABCDEFGHIJKLMNO:", false},
        {"DSK1", false},
        {":", false},
        {"", false},
        {"DSK 1:", false},
        {"DSK1:\"", false},
        {"DSK1::", false},
        {"/REMOVE:", false},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(IsValidDeviceName(name), valid) << name;
    }
}

// Local times take a "T" or a space between date and time; a trailing "Z" or "z" marks UTC, and
// missing seconds count as zero, so "21:05Z" equals 21:05:00 UTC.
TEST(DeviceTime, ParsesLocalAndUtcAndRefusesTheRest) {
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds; the
    // day of week is left 0.
    SYSTEMTIME local{2030, 1, 0, 31, 21, 5, 9, 0};
    const auto local_ms = platform::clock::FromSystemTime(local, true);
    SYSTEMTIME utc{2030, 1, 0, 31, 21, 5, 0, 0};
    const auto utc_ms = platform::clock::FromSystemTime(utc, false);
    // Both conversions must succeed before the results are compared or dereferenced below.
    ASSERT_TRUE(local_ms && utc_ms);
    EXPECT_EQ(ParseDeviceTime("2030-01-31T21:05:09"), local_ms);
    EXPECT_EQ(ParseDeviceTime("2030-01-31 21:05:09"), local_ms);
    EXPECT_EQ(ParseDeviceTime("2030-01-31T21:05Z"), utc_ms);
    EXPECT_EQ(ParseDeviceTime("2030-01-31T21:05:00z"), utc_ms);
    // Refused forms: impossible days and months, hour 24, minute 60, one-digit fields, an extra
    // field, a wrong separator, letters, a doubled zone mark and a sign in the year.
    for (const char* bad :
         {"", "2030-02-31T10:00:00", "2030-13-01T10:00:00", "2030-01-01T24:00", "2030-01-01T10:60",
          "2030-1-01T10:00", "2030-01-01T10:00:00:00", "2030-01-01X10:00", "yyyy-mm-ddThh:mm",
          "2030-01-01T10:00:0a", "2030-01-01T10:00ZZ", "+030-01-01T10:00"}) {
        EXPECT_EQ(ParseDeviceTime(bad), std::nullopt) << bad;
    }
    // Formatting writes the local form with "T" and seconds and no zone mark.
    EXPECT_EQ(FormatDeviceTime(*local_ms), "2030-01-31T21:05:09");
}

// PlanTimers splits registrations into those due now, in the order given, and the time of the
// earliest one still ahead; a time equal to now counts as due.
TEST(TimerPlan, DueAndNext) {
    const SYSTEMTIME now_time{2030, 1, 0, 31, 21, 0, 0, 0};
    // Device times are milliseconds, so one second ahead is 1000 more.
    const std::int64_t now = *platform::clock::FromSystemTime(now_time, true);
    const std::vector<TimedRegistration> timers = {
        {u"past.exe", SYSTEMTIME{2029, 12, 0, 31, 23, 59, 59, 0}},
        {u"now.exe", now_time},
        {u"soon.exe", SYSTEMTIME{2030, 1, 0, 31, 21, 0, 1, 0}},
        {u"later.exe", SYSTEMTIME{2030, 2, 0, 1, 21, 0, 0, 0}},
        {u"never.exe", SYSTEMTIME{2030, 2, 0, 30, 21, 0, 0, 0}},  // no such day
    };
    // The entry on a day that does not exist is not among the due ones.
    const TimerPlan plan = PlanTimers(timers, now);
    ASSERT_EQ(plan.due.size(), 2u);
    EXPECT_EQ(plan.due[0].app, u"past.exe");
    EXPECT_EQ(plan.due[1].app, u"now.exe");
    // soon.exe is one second after now, so the next wake-up is now + 1000.
    EXPECT_EQ(plan.next_ms, now + 1000);

    // With no registrations nothing is due and there is no next time.
    EXPECT_TRUE(PlanTimers({}, now).due.empty());
    EXPECT_EQ(PlanTimers({}, now).next_ms, std::nullopt);
}

// The tracker reads each watched value through the given function and, on each Check, returns the
// registrations whose value changed in a way their condition accepts.
TEST(WatchTracker, FiresOnAChangeThatMeetsTheCondition) {
    std::map<std::u16string, std::optional<DWORD>> values;
    // The reader looks values up by the watch's name, so the two watches below can be fed
    // separately although they name the same registry value.
    WatchTracker tracker([&](const RegistryWatch& watch) { return values[watch.name]; });
    // Fires when the cellular value becomes 0; the mask keeps every bit of the value in the
    // comparison.
    const RegistryWatch equal_zero{u"Off",
                                   u"HKLM",
                                   u"System\\State\\Phone",
                                   u"Cellular System Available",
                                   u"a.exe",
                                   NOTIFICATIONCONDITION{REG_CT_EQUAL, 0xFFFFFFFF, 0}};
    // A copy under another name, so the tracker keeps it as a separate registration; any change at
    // all fires it.
    RegistryWatch any_change = equal_zero;
    any_change.name = u"Any";
    any_change.condition = NOTIFICATIONCONDITION{REG_CT_ANYCHANGE, 0xFFFFFFFF, 0};

    // One step: the value then present (none when deleted) and which of the two watches must fire.
    struct Step {
        std::optional<DWORD> value;
        bool off_fires;
        bool any_fires;
    };
    // The first look learns; after it only a change counts, and only a value that is there.
    const Step steps[] = {
        {0, false, false},             // first look: radio already off at boot
        {0, false, false},             // no change
        {1, false, true},              // radio on
        {0, true, true},               // radio off
        {std::nullopt, false, false},  // value deleted
        {0, true, true},               // back, and off
        {2, false, true},
        {2, false, false},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        // Both watches see the same value at each step.
        values[u"Off"] = step.value;
        values[u"Any"] = step.value;
        // The same two registrations are passed every time; the tracker compares with what it saw
        // at the previous Check.
        const auto fired = tracker.Check({equal_zero, any_change});
        bool off = false;
        bool any = false;
        for (const auto& watch : fired) {
            off |= watch.name == u"Off";
            any |= watch.name == u"Any";
        }
        EXPECT_EQ(off, step.off_fires);
        EXPECT_EQ(any, step.any_fires);
    }
}

// A registration whose watched value differs, or one dropped and registered again, gets a fresh
// first look that only learns the current value.
TEST(WatchTracker, AChangedOrRenewedRegistrationStartsAfresh) {
    std::optional<DWORD> value = 1;
    // The reader ignores which registration asks and returns the one shared value.
    WatchTracker tracker([&](const RegistryWatch&) { return value; });
    RegistryWatch watch{u"W", u"HKLM",  u"A",
                        u"V", u"a.exe", NOTIFICATIONCONDITION{REG_CT_EQUAL, 0xFFFFFFFF, 0}};
    // First look at 1: learned, nothing fires.
    EXPECT_TRUE(tracker.Check({watch}).empty());
    // Registered again for another value: the first look at it only learns.
    watch.value_name = u"Other";
    value = 0;
    EXPECT_TRUE(tracker.Check({watch}).empty());
    // Stopped, then registered again after the value changed: no firing for the old change.
    EXPECT_TRUE(tracker.Check({}).empty());
    value = 1;
    // Registered again at 1: learned, even though the value went 0 to 1 meanwhile.
    EXPECT_TRUE(tracker.Check({watch}).empty());
    value = 0;
    // Now 1 to 0 meets the equal-zero condition and fires once.
    EXPECT_EQ(tracker.Check({watch}).size(), 1u);
    // Names compare without regard to case, as the registry's keys do.
    watch.name = u"w";
    value = 1;
    // 1 does not equal 0, so nothing fires; the step back to 0 after it does.
    EXPECT_TRUE(tracker.Check({watch}).empty());
    value = 0;
    EXPECT_EQ(tracker.Check({watch}).size(), 1u);
}

// A root has one lock holder at a time, and DaemonRunning reports whether someone holds it; the
// port file is read back only when it holds a number from 1 to 65535.
TEST(RootLock, OneHolderAndAPortFile) {
    platform::testing::TempRoot root;
    EXPECT_FALSE(DaemonRunning(root.path()));
    {
        auto lock = RootLock::TryAcquire(root.path());
        // The first acquisition succeeds and a second on the same root fails while it is held.
        ASSERT_TRUE(lock);
        EXPECT_TRUE(DaemonRunning(root.path()));
        EXPECT_FALSE(RootLock::TryAcquire(root.path()));
        // Moving the lock keeps it held.
        RootLock moved = std::move(*lock);
        // Leaving this scope destroys both the moved-from and the moved-to lock, which frees the
        // root.
        EXPECT_TRUE(DaemonRunning(root.path()));
    }
    EXPECT_FALSE(DaemonRunning(root.path()));
    EXPECT_TRUE(RootLock::TryAcquire(root.path()));

    EXPECT_EQ(ReadPort(root.path()), std::nullopt);
    ASSERT_TRUE(WritePort(root.path(), 8240));
    EXPECT_EQ(ReadPort(root.path()), 8240);
    // Empty text, 0, 65536, a sign, trailing letters and an overflowing number are all read as no
    // port.
    for (const char* bad : {"", "0", "65536", "-1", "80x", "99999999999999999999"}) {
        std::ofstream(PortFilePath(root.path()), std::ios::trunc) << bad << "\n";
        EXPECT_EQ(ReadPort(root.path()), std::nullopt) << bad;
    }
    RemovePort(root.path());
    EXPECT_EQ(ReadPort(root.path()), std::nullopt);
}

// The page's registry requests parse to key, name, type number and raw bytes: text as UTF-16LE
// with a closing NUL, so "hé" is h,0,E9,0,0,0; a DWORD little-endian, so 258 (0x0102) is 2,1,0,0;
// a multi-text list with an extra empty entry at the end; binary from hex pairs with spaces.
TEST(RegistryValueRequest, EachTypeInTheFormTheListingUsesAndEveryFaultRefused) {
    using Bytes = std::vector<std::uint8_t>;
    // A row either gives the accepted type and bytes or, when `says` is set, text the refusal must
    // contain.
    const struct {
        const char* body;
        std::uint32_t type;
        Bytes data;        // when accepted
        const char* says;  // a part of the refusal, when refused
    } cases[] = {
        {R"({"key":"HKLM\\A","name":"S","type":"REG_SZ","data":"hé"})",
         1,
         {'h', 0, 0xE9, 0, 0, 0},
         nullptr},
        {R"({"key":"HKLM\\A","name":"","type":"REG_EXPAND_SZ","data":""})", 2, {0, 0}, nullptr},
        {R"({"key":"HKLM\\A","name":"D","type":"REG_DWORD","data":4294967295})",
         4,
         {0xFF, 0xFF, 0xFF, 0xFF},
         nullptr},
        {R"({"key":"HKLM\\A","name":"D","type":"REG_DWORD","data":258})", 4, {2, 1, 0, 0}, nullptr},
        {R"({"key":"HKLM\\A","name":"M","type":"REG_MULTI_SZ","data":["a","b"]})",
         7,
         {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0},
         nullptr},
        {R"({"key":"HKLM\\A","name":"M","type":"REG_MULTI_SZ","data":[]})", 7, {0, 0}, nullptr},
        {R"({"key":"HKLM\\A","name":"B","type":"REG_BINARY","data":"01 fF a0"})",
         3,
         {0x01, 0xFF, 0xA0},
         nullptr},
        {R"({"key":"HKLM\\A","name":"N","type":"REG_NONE","data":""})", 0, {}, nullptr},
        {"[]", 0, {}, "JSON object"},
        {R"({"name":"S","type":"REG_SZ","data":"x"})", 0, {}, "missing \"key\""},
        {R"({"key":"HKLM\\A","type":"REG_SZ","data":"x"})", 0, {}, "missing \"name\""},
        {R"({"key":"HKLM\\A","name":"a\u0000b","type":"REG_SZ","data":"x"})", 0, {}, "NUL"},
        {R"({"key":"HKLM\\A","name":"S","type":"REG_QWORD","data":"x"})", 0, {}, "\"type\""},
        {R"({"key":"HKLM\\A","name":"S","type":"REG_SZ"})", 0, {}, "missing \"data\""},
        {R"({"key":"HKLM\\A","name":"S","type":"REG_SZ","data":7})", 0, {}, "must be a text"},
        {R"({"key":"HKLM\\A","name":"S","type":"REG_SZ","data":"a\u0000"})", 0, {}, "NUL"},
        {R"({"key":"HKLM\\A","name":"D","type":"REG_DWORD","data":4294967296})", 0, {}, "0 to"},
        {R"({"key":"HKLM\\A","name":"D","type":"REG_DWORD","data":-1})", 0, {}, "0 to"},
        {R"({"key":"HKLM\\A","name":"D","type":"REG_DWORD","data":"1"})", 0, {}, "0 to"},
        {R"({"key":"HKLM\\A","name":"M","type":"REG_MULTI_SZ","data":["a",""]})",
         0,
         {},
         "empty text"},
        {R"({"key":"HKLM\\A","name":"M","type":"REG_MULTI_SZ","data":"a"})", 0, {}, "list"},
        {R"({"key":"HKLM\\A","name":"B","type":"REG_BINARY","data":"0g"})", 0, {}, "hex"},
        {R"({"key":"HKLM\\A","name":"B","type":"REG_BINARY","data":"012"})", 0, {}, "odd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = api::ParseRegistryValue(c.body);
        if (c.says == nullptr) {
            // Checked before dereferencing; a failure prints the refusal text.
            ASSERT_TRUE(parsed.has_value()) << parsed.error();
            EXPECT_EQ(parsed->key, "HKLM\\A");
            EXPECT_EQ(parsed->type, c.type);
            EXPECT_EQ(parsed->data, c.data);
        } else {
            ASSERT_FALSE(parsed.has_value());
            // Only a part of the refusal is compared, so its wording can change around that part.
            EXPECT_NE(parsed.error().find(c.says), std::string::npos) << parsed.error();
        }
    }
    // The largest value taken, and one byte more refused.
    const std::string hex(2 * api::kLargestRegistryValue, 'a');
    EXPECT_TRUE(api::ParseRegistryValue(
        R"({"key":"HKLM\\A","name":"B","type":"REG_BINARY","data":")" + hex + "\"}"));
    EXPECT_FALSE(api::ParseRegistryValue(
        R"({"key":"HKLM\\A","name":"B","type":"REG_BINARY","data":")" + hex + "aa\"}"));
}

}  // namespace
}  // namespace handheld::daemon
