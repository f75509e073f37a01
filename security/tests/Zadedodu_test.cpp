/*
 * Tests RunEventTrigger end to end against host doubles: a fake clock with the time zone set to
 * UTC, a temporary settings root filled with first-run defaults, a recording plugin that counts
 * verifications, and the notification system's timed registrations. The decision table runs each
 * case in a fresh root, applies its overrides, makes one start, and then checks the lock records,
 * the verification count and whether the daily timer is registered. Further tests cover the
 * wake-up delay, which window is passed as parent, a failed verification, re-arm dates, and
 * NextDay on its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Zadedodu.h"
#include "platform/host/clock_seam.h"
#include "platform/host/notify.h"
#include "platform/host/registry.h"
#include "platform/user.h"
#include "recording_plugin.h"
#include "scripted_user.h"
#include "tarvel/first_run_store.h"
#include "shared/lock_request.h"
#include "shared/settings_schema.h"
#include "temp_root.h"

namespace {

using platform::testing::RecordingPluginState;

// A value to change before the start: a text, or nullptr to delete the value.
struct Setting {
    // The setting's key and value name, used for writing and, when text is null, for deleting.
    const SettingValue* value;
    LPCWSTR text;
};

// The buffer is zero-filled, so a missing value reads as an empty string.
std::u16string ReadText(const SettingValue& value) {
    WCHAR buffer[kTextReadLimitUnits] = {};
    ReadSettingText(value, buffer, kTextReadLimitUnits);
    return buffer;
}

class EventTrigger : public ::testing::Test {
  protected:
    void SetUp() override {
        // With UTC, GetLocalTime equals the fake UTC clock; the re-arm expectations depend on
        // this.
        setenv("TZ", "UTC", 1);
        tzset();
        // Fri, 05 Jan 2007 21:05:00
        platform::clock::SetFakeTime(1168031100000);
        WriteFirstRunDefaults(u"Owner", u"owner@example.com", u"5551234", u"");
        // The plugin is activated before any start, so every verification is recorded.
        platform::testing::ActivateRecordingPlugin();
    }
    void TearDown() override {
        platform::testing::UnloadActivePlugin();
        platform::clock::ClearFakeTime();
    }

    // A nullptr text deletes the value. The delete result is ignored, so deleting a value that is
    // already absent does not fail the test.
    void Apply(const std::vector<Setting>& settings) {
        for (const Setting& s : settings) {
            if (s.text != nullptr) {
                ASSERT_EQ(WriteSettingText(*s.value, s.text), ERROR_SUCCESS);
            } else {
                HKEY key = nullptr;
                ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, s.value->key, 0, KEY_WRITE, &key),
                          ERROR_SUCCESS);
                RegDeleteValueW(key, s.value->name);
                RegCloseKey(key);
            }
        }
    }

    // Returns 0 while no plugin state exists.
    int Verifications() {
        const TestLapState* state = RecordingPluginState();
        return state == nullptr ? 0 : state->verifies;
    }

    // Returns the first registration made for the event-trigger program, if there is one.
    std::optional<SYSTEMTIME> Timer() {
        for (const auto& timer : platform::notify::TimedRegistrations()) {
            if (timer.app == kEventTriggerProgram)
                return timer.at;
        }
        return std::nullopt;
    }

    platform::testing::TempRoot root;
};

// rearmed says whether a timer registration for the program must exist after the start.
struct Case {
    const char* name;
    std::vector<Setting> settings;
    LPCWSTR commandLine;
    LPCWSTR reason;  // the lock requested, or nullptr for none
    bool rearmed;
};

TEST_F(EventTrigger, DecisionTable) {
    using namespace settings;
    const Case cases[] = {
        // Each event with its criterion set (the first-run defaults set them all).
        {"sync", {}, u"AppRunAfterSync", kReasonDeviceSynchronization, false},
        {"net disconnect", {}, u"AppRunAtNetDisconnect", kReasonNetDisconnect, false},
        {"restart", {}, u"AppRunDeviceChange /ADD WAP1:", kReasonSystemRestart, false},
        {"wake-up", {}, u"AppRunAfterWakeup", kReasonScreenOn, false},
        {"wireless off", {}, u"/notify \"WirelessModeoff\"", kReasonWirelessModeOff, false},
        {"timed", {}, u"AppRunAtTime", kReasonOnTime, true},
        {"card removed", {}, u"AppRunDeviceChange /REMOVE DSK1:", kReasonSdCardRemoval, false},
        // ... and with it cleared, spelt otherwise, or missing.
        {"sync, ODS no", {{&ODS, u"no"}}, u"AppRunAfterSync", nullptr, false},
        {"net, BNO Yes", {{&BNO, u"Yes"}}, u"AppRunAtNetDisconnect", nullptr, false},
        {"restart, ASR 'yes '",
         {{&ASR, u"yes "}},
         u"AppRunDeviceChange /ADD WAP1:",
         nullptr,
         false},
        {"wireless, WMO missing",
         {{&WMO, nullptr}},
         u"/notify \"WirelessModeoff\"",
         nullptr,
         false},
        {"card, SDCR no", {{&SDCR, u"no"}}, u"AppRunDeviceChange /REMOVE DSK1:", nullptr, false},
        // A wake-up and a timed start test no criterion.
        {"wake-up, all criteria no",
         {{&ODS, u"no"}, {&BNO, u"no"}, {&ASR, u"no"}, {&WMO, u"no"}, {&SDCR, u"no"}},
         u"AppRunAfterWakeup",
         kReasonScreenOn,
         false},
        // Other devices and other events lock nothing.
        {"card added", {}, u"AppRunDeviceChange /ADD DSK1:", nullptr, false},
        {"WAP removed", {}, u"AppRunDeviceChange /REMOVE WAP1:", nullptr, false},
        {"serial", {}, u"AppRunRS232", nullptr, false},
        {"empty line", {}, u"", nullptr, false},
        {"over-long line",
         {},
         u"AppRunAfterSyncAppRunAfterSyncAppRunAfterSyncAppRunAfterSync",
         nullptr,
         false},
        {"event word in another case", {}, u"apprunaftersync", nullptr, false},
        {"other notification", {}, u"/notify \"SomethingElse\"", nullptr, false},
        // Protection disabled (anything but exactly "no"): only a timed start re-arms.
        {"unassigned, sync", {{&UnAssign, u"yes"}}, u"AppRunAfterSync", nullptr, false},
        {"unassigned, wake-up", {{&UnAssign, u"yes"}}, u"AppRunAfterWakeup", nullptr, false},
        {"unassigned, timed", {{&UnAssign, u"yes"}}, u"AppRunAtTime", nullptr, true},
        {"UnAssign missing", {{&UnAssign, nullptr}}, u"AppRunAfterWakeup", nullptr, false},
        {"UnAssign 'No'", {{&UnAssign, u"No"}}, u"AppRunAfterSync", nullptr, false},
        // Already locked (anything but exactly "no"): only a restart locks again.
        {"locked, sync", {{&LockState, u"yes"}}, u"AppRunAfterSync", nullptr, false},
        {"locked, timed", {{&LockState, u"yes"}}, u"AppRunAtTime", nullptr, true},
        {"locked, restart",
         {{&LockState, u"yes"}},
         u"AppRunDeviceChange /ADD WAP1:",
         kReasonSystemRestart,
         false},
        {"locked, restart, ASR no",
         {{&LockState, u"yes"}, {&ASR, u"no"}},
         u"AppRunDeviceChange /ADD WAP1:",
         nullptr,
         false},
        {"LockState missing, wake-up",
         {{&LockState, nullptr}},
         u"AppRunAfterWakeup",
         nullptr,
         false},
        {"LockState 'no ' , sync", {{&LockState, u"no "}}, u"AppRunAfterSync", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own root, with the defaults rewritten and the plugin reactivated
        // inside it before the case's overrides are applied.
        platform::testing::TempRoot device;
        WriteFirstRunDefaults(u"Owner", u"owner@example.com", u"5551234", u"");
        platform::testing::ActivateRecordingPlugin();
        Apply(c.settings);
        // Captured before the start, so cases that lock nothing can check that LockState is
        // unchanged, including cases that were already locked.
        const std::u16string lockStateBefore = ReadText(LockState);
        const int verificationsBefore = Verifications();

        EXPECT_EQ(RunEventTrigger(c.commandLine), 0);

        // A lock means exactly one more verification, all three records set, the case's reason
        // stored, and the plugin called with the fixed event, display text, options value 2 and no
        // extension.
        if (c.reason != nullptr) {
            EXPECT_EQ(Verifications(), verificationsBefore + 1);
            EXPECT_EQ(ReadText(TarvelLock), u"yes");
            EXPECT_EQ(ReadText(LockState), u"yes");
            EXPECT_EQ(ReadText(LockType), c.reason);
            const TestLapState* state = RecordingPluginState();
            EXPECT_TRUE(state->event == kSuiteAuthEvent);
            EXPECT_EQ(std::u16string(state->displayText), u"Cvx Ssragsqy");
            EXPECT_EQ(state->options, 2u);
            EXPECT_EQ(state->extension, nullptr);
        } else {
            EXPECT_EQ(Verifications(), verificationsBefore);
            // TarvelLock stays "no" because every case starts from the defaults.
            EXPECT_EQ(ReadText(TarvelLock), u"no");
            EXPECT_EQ(ReadText(LockState), lockStateBefore);
            EXPECT_EQ(ReadText(LockType), u"");
        }
        EXPECT_EQ(Timer().has_value(), c.rearmed);
    }
}

// With the fake clock, the wake-up verification is stamped exactly kScreenOnDelayMs after the
// start.
TEST_F(EventTrigger, WakeUpWaitsTenSecondsBetweenTheRecordAndThePlatformCall) {
    const std::int64_t start = platform::clock::DeviceNowMs();
    RunEventTrigger(u"AppRunAfterWakeup");
    ASSERT_NE(RecordingPluginState(), nullptr);
    EXPECT_EQ(RecordingPluginState()->verifiedAtMs - start, 10000);

    // No other lock waits.
    const std::int64_t before = platform::clock::DeviceNowMs();
    // The first start locked the device, so LockState must go back to "no" or the sync start would
    // be skipped.
    ASSERT_EQ(WriteSettingText(settings::LockState, u"no"), ERROR_SUCCESS);
    RunEventTrigger(u"AppRunAfterSync");
    // The sync lock is verified at the moment the start began, with no wait.
    EXPECT_EQ(RecordingPluginState()->verifiedAtMs, before);
}

TEST_F(EventTrigger, RestartLockPassesTheForegroundWindowOthersNone) {
    // A visible window made foreground so the restart lock has a parent to pass.
    HWND foreground = CreateWindowExW(0, u"STATIC", u"Today", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(foreground, nullptr);
    SetForegroundWindow(foreground);

    RunEventTrigger(u"AppRunDeviceChange /ADD WAP1:");
    ASSERT_NE(RecordingPluginState(), nullptr);
    EXPECT_EQ(RecordingPluginState()->parent, foreground);

    // Unlocked again so that the sync start locks, this time with a null parent.
    ASSERT_EQ(WriteSettingText(settings::LockState, u"no"), ERROR_SUCCESS);
    RunEventTrigger(u"AppRunAfterSync");
    EXPECT_EQ(RecordingPluginState()->parent, nullptr);
    DestroyWindow(foreground);
}

TEST_F(EventTrigger, FailedVerificationSaysWarnningAndLeavesTheRecordLocked) {
    // The first start loads the plugin; LockState is then reset, and the plugin is told to refuse.
    RunEventTrigger(u"AppRunAfterSync");  // loads the plugin so that it can be told to fail
    ASSERT_EQ(WriteSettingText(settings::LockState, u"no"), ERROR_SUCCESS);
    platform::testing::SetRecordingPluginAnswer(FALSE);

    platform::testing::ScriptedUser user;
    // The scripted user expects this message box and answers it with IDOK.
    user.ExpectMessageBox(u"Warnning", u"Error in VerifyUser").Answer(IDOK);
    EXPECT_EQ(RunEventTrigger(u"AppRunAtNetDisconnect"), 0);
    user.Finish();

    // After a failed verification, the records still show the device locked with the
    // net-disconnect reason.
    EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
    EXPECT_EQ(ReadText(settings::LockState), u"yes");
    EXPECT_EQ(ReadText(settings::LockType), kReasonNetDisconnect);
    // The answer is restored so later tests see successful verifications.
    platform::testing::SetRecordingPluginAnswer(TRUE);
}

TEST_F(EventTrigger, TimedStartRearmsForTheSameTimeNextDay) {
    struct RearmCase {
        std::int64_t now;  // fake UTC clock, the device's local time zone being UTC
        SYSTEMTIME expected;
    } cases[] = {
        {1168031100000, {2007, 1, 6, 6, 21, 5, 0, 0}},  // Fri 5 Jan 2007 21:05
        {1170281100000, {2007, 2, 4, 1, 22, 5, 0, 0}},  // Wed 31 Jan 2007 22:05
        {1199059200000, {2008, 1, 2, 1, 0, 0, 0, 0}},   // Mon 31 Dec 2007 00:00
        {1204156800000, {2008, 2, 5, 29, 0, 0, 0, 0}},  // Thu 28 Feb 2008 (leap year)
        {1172620800000, {2007, 3, 4, 1, 0, 0, 0, 0}},   // Wed 28 Feb 2007
    };
    for (const RearmCase& c : cases) {
        platform::clock::SetFakeTime(c.now);
        RunEventTrigger(u"AppRunAtTime");
        const auto timer = Timer();
        ASSERT_TRUE(timer.has_value());
        EXPECT_EQ(timer->wYear, c.expected.wYear);
        EXPECT_EQ(timer->wMonth, c.expected.wMonth);
        EXPECT_EQ(timer->wDay, c.expected.wDay);
        EXPECT_EQ(timer->wHour, c.expected.wHour);
        EXPECT_EQ(timer->wMinute, c.expected.wMinute);
        EXPECT_EQ(timer->wSecond, c.expected.wSecond);
        // Each timed start locks, so LockState is reset or the next case would take the locked
        // branch, which re-arms without locking.
        WriteSettingText(settings::LockState, u"no");
    }
}

// Cases cover a plain day, month ends of 31 and 30 days, the year end, leap February, and the
// century rule: 2100 is not a leap year, 2000 is.
TEST(NextDay, RollsOverMonthsYearsAndTheWeek) {
    struct Case {
        SYSTEMTIME from;
        SYSTEMTIME to;
    } cases[] = {
        {{2007, 1, 5, 5, 21, 5, 30, 0}, {2007, 1, 6, 6, 21, 5, 30, 0}},
        {{2007, 1, 3, 31, 9, 0, 0, 0}, {2007, 2, 4, 1, 9, 0, 0, 0}},
        {{2007, 4, 1, 30, 9, 0, 0, 0}, {2007, 5, 2, 1, 9, 0, 0, 0}},
        {{2007, 12, 1, 31, 23, 59, 59, 0}, {2008, 1, 2, 1, 23, 59, 59, 0}},
        {{2008, 2, 4, 28, 12, 0, 0, 0}, {2008, 2, 5, 29, 12, 0, 0, 0}},
        {{2008, 2, 5, 29, 12, 0, 0, 0}, {2008, 3, 6, 1, 12, 0, 0, 0}},
        {{2100, 2, 0, 28, 12, 0, 0, 0}, {2100, 3, 1, 1, 12, 0, 0, 0}},   // not a leap year
        {{2000, 2, 1, 28, 12, 0, 0, 0}, {2000, 2, 2, 29, 12, 0, 0, 0}},  // a leap year
    };
    for (const Case& c : cases) {
        const SYSTEMTIME next = NextDay(c.from);
        EXPECT_EQ(next.wYear, c.to.wYear);
        EXPECT_EQ(next.wMonth, c.to.wMonth);
        EXPECT_EQ(next.wDay, c.to.wDay);
        // The day of week advances modulo 7 in every case, independently of the date rollover.
        EXPECT_EQ(next.wDayOfWeek, c.to.wDayOfWeek);
        EXPECT_EQ(next.wHour, c.to.wHour);
        EXPECT_EQ(next.wMinute, c.to.wMinute);
        EXPECT_EQ(next.wSecond, c.to.wSecond);
    }
}

}  // namespace
