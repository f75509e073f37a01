/*
 * Tests the host layer's record of programs to start at system events, programs to start at a
 * time, and named registry watches. Each test registers through the public calls and reads the
 * results back through EventRegistrations, TimedRegistrations and RegistryWatches. Each of the
 * first five tests opens a TempRoot before registering anything. The refusals test expects all
 * three lists empty, so it relies on a fresh TempRoot holding no records. The last test checks
 * ConditionMet on its own, the comparison a registry watch applies to a value.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/notify.h"
#include "platform/host/strings.h"
#include "temp_root.h"

namespace {

using platform::notify::EventRegistrations;
using platform::notify::RegistryWatches;
using platform::notify::TimedRegistrations;

// Collects the event numbers registered for one program, sorted so the comparison does not depend
// on the order EventRegistrations returns them. The name match here is exact, so a record stored
// under a differently cased name would not be counted.
std::vector<LONG> EventsOf(const std::u16string& app) {
    std::vector<LONG> events;
    for (const auto& r : EventRegistrations()) {
        if (r.app == app)
            events.push_back(r.event);
    }
    std::ranges::sort(events);
    return events;
}

TEST(Notify, EventRegistrationsAccumulateAndEventZeroRemovesThemAll) {
    platform::testing::TempRoot root;
    // Event 11 is given twice but the expected list holds it once, so a repeated registration adds
    // no second record.
    for (LONG event : {2, 6, 7, 9, 11, 11}) {
        EXPECT_TRUE(CeRunAppAtEvent(u"Zadedodu.exe", event));
    }
    // The later check expects NOTIFICATION_EVENT_WAKEUP to read back as 11.
    EXPECT_TRUE(CeRunAppAtEvent(u"other.exe", NOTIFICATION_EVENT_WAKEUP));
    EXPECT_EQ(EventsOf(u"Zadedodu.exe"), (std::vector<LONG>{2, 6, 7, 9, 11}));

    EXPECT_TRUE(CeRunAppAtEvent(u"ZADEDODU.EXE", NOTIFICATION_EVENT_NONE));  // names ignore case
    EXPECT_TRUE(EventsOf(u"Zadedodu.exe").empty());
    // Removing one program's events leaves other programs' records alone.
    EXPECT_EQ(EventsOf(u"other.exe"), (std::vector<LONG>{11}));
    EXPECT_TRUE(CeRunAppAtEvent(u"Zadedodu.exe", NOTIFICATION_EVENT_NONE));  // nothing left: fine
}

// A second CeRunAppAtTime for the same program replaces the first instead of adding a record. A
// null time removes it, and removing again with nothing armed still succeeds.
TEST(Notify, OneTimePerProgramReplacedOrRemoved) {
    platform::testing::TempRoot root;
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds; day
    // of week is left 0 throughout.
    SYSTEMTIME first{2007, 1, 0, 31, 21, 5, 0, 0};
    SYSTEMTIME second{2008, 2, 0, 1, 9, 30, 15, 0};
    ASSERT_TRUE(CeRunAppAtTime(u"Zadedodu.exe", &first));
    ASSERT_TRUE(CeRunAppAtTime(u"Zadedodu.exe", &second));
    auto timers = TimedRegistrations();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].app, u"Zadedodu.exe");
    EXPECT_EQ(timers[0].at.wYear, 2008);
    EXPECT_EQ(timers[0].at.wMonth, 2);
    EXPECT_EQ(timers[0].at.wDay, 1);
    EXPECT_EQ(timers[0].at.wHour, 9);
    EXPECT_EQ(timers[0].at.wMinute, 30);
    EXPECT_EQ(timers[0].at.wSecond, 15);

    EXPECT_TRUE(CeRunAppAtTime(u"Zadedodu.exe", nullptr));
    EXPECT_TRUE(TimedRegistrations().empty());
    EXPECT_TRUE(CeRunAppAtTime(u"Zadedodu.exe", nullptr));
}

// Whatever the new time, a program is armed for that time only: an earlier time replaces a later
// one, the program's name matches without regard to case, and a time that can never come (minute
// 75) still disarms the old one. Other programs keep theirs.
TEST(Notify, NewTimeNeverLeavesTheOldOneArmed) {
    platform::testing::TempRoot root;
    const SYSTEMTIME other{2007, 1, 0, 10, 8, 0, 0, 0};
    // A second program is armed first, and its record must still show day 10 after every case
    // below.
    ASSERT_TRUE(CeRunAppAtTime(u"other.exe", &other));
    struct Case {
        LPCWSTR app;
        SYSTEMTIME at;
    } const cases[] = {
        {u"Zadedodu.exe", {2007, 1, 0, 6, 21, 30, 0, 0}},
        {u"Zadedodu.exe", {2007, 1, 0, 5, 21, 35, 0, 0}},  // earlier than the one it replaces
        {u"ZADEDODU.EXE", {2007, 1, 0, 7, 9, 30, 0, 0}},
        {u"zadedodu.exe", {2007, 1, 0, 6, 9, 75, 0, 0}},  // never comes
        {u"Zadedodu.exe", {2007, 2, 0, 1, 0, 5, 0, 0}},
    };
    // After each call the records are split. other.exe must be unchanged, every other record must
    // belong to Zadedodu, and exactly one such record may remain.
    for (const Case& c : cases) {
        ASSERT_TRUE(CeRunAppAtTime(c.app, &c.at));
        std::vector<SYSTEMTIME> armed;
        for (const auto& r : TimedRegistrations()) {
            if (r.app == u"other.exe") {
                EXPECT_EQ(r.at.wDay, other.wDay);
            } else {
                // The stored name must read exactly Zadedodu.exe even after calls spelled
                // ZADEDODU.EXE or zadedodu.exe, so the caller's casing does not replace the
                // recorded one.
                EXPECT_EQ(platform::Utf16ToUtf8(r.app), "Zadedodu.exe");
                armed.push_back(r.at);
            }
        }
        ASSERT_EQ(armed.size(), 1u) << "after " << platform::Utf16ToUtf8(c.app);
        // Year through minute must equal the time just passed, including minute 75, so an
        // impossible time is stored as given rather than refused.
        EXPECT_EQ(armed[0].wYear, c.at.wYear);
        EXPECT_EQ(armed[0].wMonth, c.at.wMonth);
        EXPECT_EQ(armed[0].wDay, c.at.wDay);
        EXPECT_EQ(armed[0].wHour, c.at.wHour);
        EXPECT_EQ(armed[0].wMinute, c.at.wMinute);
    }
    // One record for each of the two programs remains.
    EXPECT_EQ(TimedRegistrations().size(), 2u);
}

// The watch's root is recorded as the short name HKLM beside the key, value, program and
// condition. RegistryStopNotification removes the watch by name and gives E_FAIL once no watch of
// that name is left.
TEST(Notify, RegistryWatchIsKeptUntilStopped) {
    platform::testing::TempRoot root;
    // Mask 0xFFFFFFFF with target 0: by the ConditionMet table below, this matches only when the
    // whole value is zero.
    NOTIFICATIONCONDITION condition{REG_CT_EQUAL, 0xFFFFFFFF, 0};
    ASSERT_EQ(
        RegistryNotifyApp(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Cellular System Available",
                          u"WirelessModeoff", u"Zadedodu.exe", nullptr, nullptr, 0, 0, &condition),
        S_OK);
    auto watches = RegistryWatches();
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0].name, u"WirelessModeoff");
    EXPECT_EQ(watches[0].root, u"HKLM");
    EXPECT_EQ(watches[0].sub_key, u"System\\State\\Phone");
    EXPECT_EQ(watches[0].value_name, u"Cellular System Available");
    EXPECT_EQ(watches[0].app, u"Zadedodu.exe");
    EXPECT_EQ(watches[0].condition.ctComparisonType, REG_CT_EQUAL);
    EXPECT_EQ(watches[0].condition.dwMask, 0xFFFFFFFFu);
    EXPECT_EQ(watches[0].condition.TargetValue, 0u);

    EXPECT_EQ(RegistryStopNotification(u"WirelessModeoff"), S_OK);
    EXPECT_TRUE(RegistryWatches().empty());
    EXPECT_EQ(RegistryStopNotification(u"WirelessModeoff"), E_FAIL);
}

// Every call here must fail, and the closing checks show that a refused call leaves no record of
// any kind.
TEST(Notify, BadArgumentsAreRefusedAndRecordNothing) {
    platform::testing::TempRoot root;
    SYSTEMTIME t{2007, 1, 0, 5, 21, 5, 0, 0};
    NOTIFICATIONCONDITION condition{REG_CT_EQUAL, 0xFFFFFFFF, 0};
    EXPECT_FALSE(CeRunAppAtEvent(nullptr, 2));
    EXPECT_FALSE(CeRunAppAtEvent(u"", 2));
    // A name that steps to a parent directory is refused like an empty one.
    EXPECT_FALSE(CeRunAppAtEvent(u"..\\evil.exe", 2));
    EXPECT_FALSE(CeRunAppAtEvent(u"a.exe", -1));
    EXPECT_FALSE(CeRunAppAtTime(nullptr, &t));
    // A handle value of 1 is not one of the predefined roots.
    EXPECT_EQ(RegistryNotifyApp(reinterpret_cast<HKEY>(1), u"k", u"v", u"n", u"a.exe", nullptr,
                                nullptr, 0, 0, &condition),
              E_INVALIDARG);
    EXPECT_EQ(RegistryNotifyApp(HKEY_LOCAL_MACHINE, u"k", u"v", u"n", u"a.exe", nullptr, nullptr, 0,
                                0, nullptr),
              E_INVALIDARG);
    EXPECT_TRUE(EventRegistrations().empty());
    EXPECT_TRUE(TimedRegistrations().empty());
    EXPECT_TRUE(RegistryWatches().empty());
}

// Worked example from the table: mask 0x0000000F keeps only the low four bits of 0x10, which are
// 0, so EQUAL to 0 is met. A missing value fails even where the comparison would otherwise hold.
// ANYCHANGE is met for a present value with a zero mask.
TEST(Notify, ConditionComparisonsUseTheMask) {
    using platform::notify::ConditionMet;
    struct Case {
        REG_COMPARISONTYPE type;
        DWORD mask;
        DWORD target;
        std::optional<DWORD> value;
        bool met;
    } cases[] = {
        {REG_CT_EQUAL, 0xFFFFFFFF, 0, 0u, true},
        {REG_CT_EQUAL, 0xFFFFFFFF, 0, 1u, false},
        {REG_CT_EQUAL, 0xFFFFFFFF, 0, std::nullopt, false},  // a missing value never matches
        {REG_CT_EQUAL, 0x0000000F, 0, 0x10u, true},          // bits outside the mask ignored
        {REG_CT_NOT_EQUAL, 0xFFFFFFFF, 0, 1u, true},
        {REG_CT_GREATER, 0xFFFFFFFF, 5, 6u, true},
        {REG_CT_GREATER, 0xFFFFFFFF, 5, 5u, false},
        {REG_CT_GREATER_OR_EQUAL, 0xFFFFFFFF, 5, 5u, true},
        {REG_CT_LESS, 0xFFFFFFFF, 5, 4u, true},
        {REG_CT_LESS_OR_EQUAL, 0xFFFFFFFF, 5, 6u, false},
        {REG_CT_ANYCHANGE, 0, 0, 7u, true},
    };
    for (const Case& c : cases) {
        // The message prints ~0u in place of a missing value.
        EXPECT_EQ(ConditionMet({c.type, c.mask, c.target}, c.value), c.met)
            << "comparison " << c.type << " value " << c.value.value_or(~0u);
    }
}

}  // namespace
