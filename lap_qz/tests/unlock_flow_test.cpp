// VerifyUser, run with a scripted user on the real lock screen: when the lock stands, what it
// reads and writes, the password entry, and the failures that must not let anybody in.
#include <filesystem>
#include <fstream>

#include "lap_fixture.h"
#include "platform/host/phone.h"
#include "platform/host/process.h"
#include "platform/host/tapi.h"

namespace lap_test {
namespace {

using platform::user::Screen;

// Drives plugin::VerifyUser through Verify and Unlock with a ScriptedUser, which answers the real
// lock screen step by step. Each test writes settings, queues a lock with RequestLockRecord, and
// then checks what the lock left behind. Those checks cover TarvelLock, LockState, LockTime,
// RLMNoteData1 and plugin globals such as FailedAttempts and the call flags. The lock reason picks
// which When Locked settings are loaded and which window owns the screen. The closing group breaks
// the phone line, the named mutex, the owner window and the screen's resources. It checks that the
// device is then either still locked or still asks for the password.
class UnlockFlow : public LapTest {};

// Passing the platform's own event returns true with no screen at all. TarvelLock and LockState
// stay yes, and no lock time is written.
TEST_F(UnlockFlow, ThePlatformsOwnEventIsNeverChallenged) {
    RequestLockRecord(kReasonLockNow);
    // With ModuleInstance null, a missing DEBUGCHK entry in the device log shows the check was
    // never reached.
    ModuleInstance = nullptr;  // not even the debug check runs
    ScriptedUser user;         // no steps: any screen fails the test
    EXPECT_TRUE(plugin::VerifyUser(&AE_PLATFORM_EVENT, u"", nullptr, 0, nullptr));
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
    EXPECT_EQ(ReadText(settings::LockState), u"yes");
    EXPECT_EQ(ReadText(settings::LockTime), u"");
    EXPECT_EQ(DeviceLog().find("DEBUGCHK"), std::string::npos);
}

// Only the exact text "Power off" shows a screen for a screen-on lock. Another case, a trailing
// blank, another value, or a missing setting shows none. Verify still returns true, and TarvelLock
// and LockState end as no in every row.
TEST_F(UnlockFlow, ScreenOnLocksOnlyWhenAutoLockIsPowerOff) {
    struct Case {
        LPCWSTR autoLock;  // nullptr: missing
        bool locks;
    } const cases[] = {
        {u"Power off", true},  {u"Never", false},      {u"On Time", false},
        {u"power off", false}, {u"Power off ", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoLock != nullptr ? platform::Utf16ToUtf8(c.autoLock) : "missing");
        if (c.autoLock != nullptr) {
            ASSERT_EQ(WriteSettingText(settings::AutoLock, c.autoLock), ERROR_SUCCESS);
        } else {
            DeleteSetting(settings::AutoLock);
        }
        // An empty lock time and a stored note at the start of each row let the end checks tell a
        // shown lock from a skipped one.
        ASSERT_EQ(WriteSettingText(settings::LockTime, u""), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingText(settings::RLMNoteData1, u"call me"), ERROR_SUCCESS);
        RequestLockRecord(kReasonScreenOn);

        ScriptedUser user;
        if (c.locks) {
            user.ExpectDialog(IDD_LOCK_SCREEN).Do([] {
                EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
                // The lock time is already written while the screen is up.
                EXPECT_EQ(ReadText(settings::LockTime), kFriday2105LockTime);
            });
            Unlock(user);
        }
        EXPECT_TRUE(Verify());
        user.Finish();
        EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
        EXPECT_EQ(ReadText(settings::LockState), u"no");
        // Only a lock that was shown writes its time and spends the remote note.
        EXPECT_EQ(ReadText(settings::LockTime), c.locks ? kFriday2105LockTime : u"");
        EXPECT_EQ(ReadText(settings::RLMNoteData1), c.locks ? u"" : u"call me");
    }
}

// TarvelLock values other than exactly yes, including Yes, a trailing blank, empty and missing,
// show no screen and still return true. TarvelLock keeps its value, LockState stays yes, and
// LockTime stays empty.
TEST_F(UnlockFlow, NoPendingLockShowsAndWritesNothing) {
    struct Case {
        LPCWSTR tarvelLock;  // nullptr: missing
    } const cases[] = {{u"no"}, {nullptr}, {u"Yes"}, {u"yes "}, {u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tarvelLock != nullptr ? platform::Utf16ToUtf8(c.tarvelLock) : "missing");
        RequestLockRecord(kReasonLockNow);
        if (c.tarvelLock != nullptr) {
            // Written after RequestLockRecord, so this is the value the lock reads.
            ASSERT_EQ(WriteSettingText(settings::TarvelLock, c.tarvelLock), ERROR_SUCCESS);
        } else {
            DeleteSetting(settings::TarvelLock);
        }
        ScriptedUser user;
        EXPECT_TRUE(Verify());
        user.Finish();
        // A missing setting is expected to read back as <missing>.
        EXPECT_EQ(ReadText(settings::TarvelLock), c.tarvelLock ? c.tarvelLock : u"<missing>");
        EXPECT_EQ(ReadText(settings::LockState), u"yes");
        EXPECT_EQ(ReadText(settings::LockTime), u"");
    }
}

// The "When Locked" settings each reason reads, seen while its lock screen is up.
TEST_F(UnlockFlow, WhenLockedFlagsFollowTheLockReason) {
    using namespace settings;
    // Each setting gets a different number, so the flags seen on screen show which pair a reason
    // read: 11/12 local, 21/22 remote, 31/32 auto, 41/42 network, and 7 lost and found.
    const std::pair<const SettingValue*, DWORD> values[] = {
        {&whLocal, 11}, {&whoLocal, 12},  {&whRemote, 21},   {&whoRemote, 22},   {&whAuto, 31},
        {&whoAuto, 32}, {&whNetwork, 41}, {&whoNetwork, 42}, {&LostAndFound, 7},
    };
    for (const auto& [value, number] : values) {
        ASSERT_EQ(WriteSettingNumber(*value, number), ERROR_SUCCESS);
    }
    // Power off is needed so that the screen-on row shows a screen at all.
    ASSERT_EQ(WriteSettingText(AutoLock, kAutoLockPowerOff), ERROR_SUCCESS);
    struct Case {
        LPCWSTR reason;
        DWORD block, owner, lostAndFound;
    } const cases[] = {
        {kReasonLockNow, 11, 12, 0},
        {kReasonRemoteLock, 21, 22, 7},
        {kReasonNetworkOutage, 41, 42, 0},
        {kReasonWirelessModeOff, 41, 42, 0},
        {kReasonScreenOn, 31, 32, 0},
        {kReasonOnTime, 31, 32, 0},
        {kReasonDeviceSynchronization, 31, 32, 0},
        {kReasonSystemRestart, 0, 0, 0},
        {kReasonSdCardRemoval, 0, 0, 0},
        {kReasonNetDisconnect, 0, 0, 0},
        {u"By: lock now", 0, 0, 0},
        {u"", 0, 0, 0},
    };
    // Network outage and wireless-mode-off share the network pair. Screen-on, on-time and sync
    // share the auto pair. Only the remote lock reads LostAndFound. Restart, SD removal,
    // disconnect, an unlisted string and an empty reason load zeros but still show the screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.reason));
        RequestLockRecord(c.reason);
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN).Do([&c] {
            EXPECT_EQ(BlockCallsFlag, c.block);
            EXPECT_EQ(OwnerCallsFlag, c.owner);
            EXPECT_EQ(LostAndFoundFlag, c.lostAndFound);
            // The screening mutex exists during the screen only when the block flag is nonzero,
            // and it is gone after every unlock.
            EXPECT_EQ(MutexExists(), c.block != 0);
        });
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
        EXPECT_FALSE(MutexExists());
        EXPECT_EQ(ReadText(TarvelLock), u"no");
    }
}

// Lost and found is shown for the remote lock, and the next Lock now reads 0, so the layout flag
// is set afresh for each lock.
TEST_F(UnlockFlow, ARemoteLockThenALockNowGoesBackToTheNormalLayout) {
    ASSERT_EQ(WriteSettingNumber(settings::LostAndFound, 1), ERROR_SUCCESS);
    for (auto [reason, layout] : {std::pair{kReasonRemoteLock, 1u}, {kReasonLockNow, 0u}}) {
        SCOPED_TRACE(platform::Utf16ToUtf8(reason));
        RequestLockRecord(reason);
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN).Do([layout] { EXPECT_EQ(LostAndFoundFlag, layout); });
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
    }
}

// A restart lock ignores the When Locked settings, all set to 1 here. It is owned by the
// foreground window, not by the window given to Verify.
TEST_F(UnlockFlow, ARestartLockIsOwnedByTheForegroundWindowAndBlocksNothing) {
    for (const SettingValue* value : {&settings::whLocal, &settings::whRemote, &settings::whAuto,
                                      &settings::whNetwork, &settings::LostAndFound}) {
        ASSERT_EQ(WriteSettingNumber(*value, 1), ERROR_SUCCESS);
    }
    HWND foreground = CreateWindowExW(0, u"static", u"Today", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320,
                                      nullptr, nullptr, nullptr, nullptr);
    HWND passed = CreateWindowExW(0, u"static", u"Passed", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320,
                                  nullptr, nullptr, nullptr, nullptr);
    // The Today window is made foreground before the lock so the owner check has a known answer.
    ASSERT_TRUE(SetForegroundWindow(foreground));
    RequestLockRecord(kReasonSystemRestart);

    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN).Do([foreground] {
        EXPECT_EQ(GetWindow(GetForegroundWindow(), GW_OWNER), foreground);
        EXPECT_EQ(BlockCallsFlag, 0u);
        EXPECT_EQ(OwnerCallsFlag, 0u);
        EXPECT_EQ(LostAndFoundFlag, 0u);
        EXPECT_FALSE(MutexExists());
    });
    Unlock(user);
    EXPECT_TRUE(Verify(passed));
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
    DestroyWindow(passed);
    DestroyWindow(foreground);
}

TEST_F(UnlockFlow, OtherLocksAreOwnedByTheWindowThePlatformPassed) {
    HWND passed = CreateWindowExW(0, u"static", u"Passed", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320,
                                  nullptr, nullptr, nullptr, nullptr);
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN).Do([passed] {
        EXPECT_EQ(GetWindow(GetForegroundWindow(), GW_OWNER), passed);
    });
    Unlock(user);
    EXPECT_TRUE(Verify(passed));
    user.Finish();
    DestroyWindow(passed);
}

// Entries that differ by case or a trailing blank, and an empty entry, each count as a failure.
// The title button and Close keep the screen up. Unlocking clears the remote note and writes the
// lock time, but the failure count stays at 3.
TEST_F(UnlockFlow, ThreeWrongPasswordsThenTheRightOne) {
    ASSERT_EQ(WriteSettingText(settings::RLMNoteData1, u"Please call me"), ERROR_SUCCESS);
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    WrongPassword(user, u"open sesame 7");   // case counts
    WrongPassword(user, u"Open Sesame 7 ");  // so do blanks
    WrongPassword(user, u"");
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Do([] {
            EXPECT_EQ(FailedAttempts, 3);
            EXPECT_EQ(std::u16string(FailedAttemptsText), u"3");
            EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
        })
        // Neither the title bar's button nor closing ends the lock.
        .ExpectSoftKeys({u"Toggle", u"OK"})
        .TapTitleButton()
        .Close()
        .ExpectDialog(IDD_LOCK_SCREEN);
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_EQ(std::u16string(FailedAttemptsText), u"3");
    EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
    EXPECT_EQ(ReadText(settings::LockState), u"no");
    EXPECT_EQ(ReadText(settings::RLMNoteData1), u"");
    EXPECT_EQ(ReadText(settings::LockTime), kFriday2105LockTime);
}

// The second lock starts from the first lock's count, so the total reaches 2, not 1.
TEST_F(UnlockFlow, TheFailedAttemptsCountSurvivesFromOneLockToTheNext) {
    for (int lock = 1; lock <= 2; ++lock) {
        RequestLockRecord(kReasonLockNow);
        ScriptedUser user;
        WrongPassword(user);
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
        EXPECT_EQ(FailedAttempts, lock);
    }
    EXPECT_EQ(std::u16string(FailedAttemptsText), u"2");
}

// The 29-character password is accepted only in full. Its first 24 characters and the password
// plus one character are both refused, so the entry is neither cut short nor matched by prefix.
TEST_F(UnlockFlow, PasswordsUpToTheStoredFormsLengthCanBeTyped) {
    constexpr WCHAR kLong[] = u"abcdefghijklmnopqrstuvwxyz012";  // 29 characters
    // kMatchIdChars + 1 leaves room for the terminator in the composed stored form.
    WCHAR matchId[kMatchIdChars + 1] = {};
    ASSERT_TRUE(ComposeMatchId(kLong, u'q', matchId, kMatchIdChars + 1));
    ASSERT_TRUE(StoreMatchId(matchId));
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    WrongPassword(user, std::u16string_view(kLong, 24));  // its first 24 are not the password
    WrongPassword(user, std::u16string(kLong) + u"3");    // nor is one character more
    Unlock(user, kLong);
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_EQ(FailedAttempts, 2);
}

// With MatchID deleted, even the right password and an empty entry are counted as failures.
// Storing a match ID while the screen is up lets the following Unlock succeed without a new lock.
TEST_F(UnlockFlow, WithoutAStoredPasswordEveryEntryIsWrongAndCounted) {
    DeleteSetting(settings::MatchID);
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    WrongPassword(user, kPassword);
    WrongPassword(user, u"");
    user.Do([] {
        // The owner sets the password again (for example from the desktop).
        WCHAR matchId[kMatchIdChars + 1] = {};
        ASSERT_TRUE(ComposeMatchId(kPassword, u'Z', matchId, kMatchIdChars + 1));
        ASSERT_TRUE(StoreMatchId(matchId));
    });
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_EQ(FailedAttempts, 2);
}

// Each failure adds one to the count and writes it as text. From 100 on, the text stays at 99, and
// at 0x7FFFFFFF the count itself stays put. ResetPluginState brings both back to 0.
TEST(FailedAttempts, TheTextNeverPassesTwoDigits) {
    struct Case {
        LONG before;
        LONG after;
        const char16_t* text;
    } const cases[] = {
        {0, 1, u"1"},
        {8, 9, u"9"},
        {9, 10, u"10"},
        {98, 99, u"99"},
        {99, 100, u"99"},
        {100, 101, u"99"},
        {0x7FFFFFFE, 0x7FFFFFFF, u"99"},  // the count stops rather than wrapping
        {0x7FFFFFFF, 0x7FFFFFFF, u"99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        FailedAttempts = c.before;
        CountFailedAttempt();
        EXPECT_EQ(FailedAttempts, c.after);
        EXPECT_EQ(std::u16string(FailedAttemptsText), c.text);
    }
    ResetPluginState();
    EXPECT_EQ(FailedAttempts, 0);
    EXPECT_EQ(std::u16string(FailedAttemptsText), u"0");
}

// Hour 0 reads 12 AM, 12 reads 12 PM, 13 reads 01 PM, and 21:05 reads 09:05 PM. Hours, minutes and
// days are always two digits, and a blank follows the year.
TEST(LockTime, TwelveHourDialAndDateLine) {
    struct Case {
        SYSTEMTIME time;  // year, month, weekday, day, hour, minute
        const char16_t* text;
        BYTE pm;
    } const cases[] = {
        {{2007, 1, 0, 7, 0, 7, 0, 0}, u"At 12:07 AM - Sun, Jan 07, 2007 ", 0},
        {{2007, 1, 0, 7, 12, 30, 0, 0}, u"At 12:30 PM - Sun, Jan 07, 2007 ", 1},
        {{2007, 1, 0, 7, 13, 30, 0, 0}, u"At 01:30 PM - Sun, Jan 07, 2007 ", 1},
        {{2007, 1, 1, 8, 9, 30, 0, 0}, u"At 09:30 AM - Mon, Jan 08, 2007 ", 0},
        {{2007, 1, 5, 5, 21, 5, 0, 0}, u"At 09:05 PM - Fri, Jan 05, 2007 ", 1},
        {{2007, 3, 5, 2, 13, 45, 0, 0}, u"At 01:45 PM - Fri, Mar 02, 2007 ", 1},
        {{2008, 12, 3, 31, 23, 59, 0, 0}, u"At 11:59 PM - Wed, Dec 31, 2008 ", 1},
        {{2007, 6, 6, 30, 11, 59, 0, 0}, u"At 11:59 AM - Sat, Jun 30, 2007 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
        WCHAR text[kLockTimeChars + 1];
        // Filling with '#' makes an unterminated or short result show up as stray characters in
        // the compared string.
        std::fill(std::begin(text), std::end(text), u'#');
        // PmFlag is preset to the opposite of the expected value, so each row proves
        // FormatLockTime writes it.
        PmFlag = c.pm ? 0 : 1;
        FormatLockTime(c.time, text, kLockTimeChars + 1);
        EXPECT_EQ(std::u16string(text), c.text);
        EXPECT_EQ(PmFlag, c.pm);
    }
}

// --- Failures that must not let anybody in ---------------------------------------------------

TEST_F(UnlockFlow, ALineThatCannotBeOpenedStillLocksWithoutScreening) {
    ASSERT_EQ(WriteSettingNumber(settings::whLocal, 1), ERROR_SUCCESS);
    // Neither line device is a cellular line, so no line opens and no mutex is made. The incoming
    // call is offered to nobody and keeps ringing, the wrong entry still counts, and the failure
    // is logged.
    ASSERT_TRUE(platform::tapi::SetLineDevices({u"Data Line", u"Infrared Port"}));
    RequestLockRecord(kReasonLockNow);
    std::int64_t call = 0;
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN).Do([&call] {
        EXPECT_FALSE(MutexExists());
        auto rung = platform::tapi::RingIncomingCall(u"5550999");
        ASSERT_TRUE(rung) << rung.error();
        EXPECT_EQ(rung->offered_to, 0);
        call = rung->id;
    });
    WrongPassword(user);  // the password is still needed
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_EQ(platform::phone::FindCall(call)->outcome, platform::phone::CallOutcome::kRinging);
    EXPECT_NE(DeviceLog().find("the cellular line cannot be opened"), std::string::npos);
    EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
}

TEST_F(UnlockFlow, AMutexThatCannotBeCreatedStillLocksWithoutScreening) {
    ASSERT_EQ(WriteSettingNumber(settings::whLocal, 1), ERROR_SUCCESS);
    // Named objects live in the device's objects folder; a file in its place refuses them.
    std::ofstream(root_.path() / "objects") << "in the way";
    // This probe confirms that named objects really fail before the lock relies on one.
    ASSERT_EQ(CreateMutexW(nullptr, FALSE, u"probe"), nullptr);
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN).Do([] {
        auto rung = platform::tapi::RingIncomingCall(u"5550999");
        ASSERT_TRUE(rung) << rung.error();
        // Without the mutex, the lock goes on with no screening, but a wrong entry is still
        // refused.
        EXPECT_EQ(rung->offered_to, 0);  // the line was never opened
    });
    WrongPassword(user);
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_NE(DeviceLog().find("the call-screening mutex cannot be created"), std::string::npos);
}

// The handle of a destroyed window is passed as owner. The lock still shows, and Verify returns
// true after the password.
TEST_F(UnlockFlow, ARefusedOwnerWindowIsReplacedByTheForegroundWindow) {
    HWND gone = CreateWindowExW(0, u"static", u"Gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    DestroyWindow(gone);
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    Unlock(user);
    EXPECT_TRUE(Verify(gone));
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
}

// The loaded image lacks the lock screen's resources, so Verify returns false without any screen.
// TarvelLock, LockState and the remote note are all kept, which leaves the device locked.
TEST_F(UnlockFlow, ALockScreenThatCannotBeShownLeavesTheDeviceLocked) {
    // An image without the lock screen's resources in place of the plugin's own.
    platform::testing::UseBuiltPrograms();
    HINSTANCE bare = LoadLibraryW(u"test_lap.dll");
    ASSERT_NE(bare, nullptr);
    ModuleInstance = bare;
    ASSERT_EQ(WriteSettingNumber(settings::whLocal, 1), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::RLMNoteData1, u"Please call me"), ERROR_SUCCESS);
    RequestLockRecord(kReasonLockNow);

    ScriptedUser user;
    EXPECT_FALSE(Verify());
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
    EXPECT_EQ(ReadText(settings::LockState), u"yes");
    EXPECT_EQ(ReadText(settings::RLMNoteData1), u"Please call me");
    EXPECT_FALSE(MutexExists());  // the line and the mutex are still given back
    EXPECT_NE(DeviceLog().find("the lock screen cannot be shown"), std::string::npos);
    // Freed only after Verify, since ModuleInstance points into this image while the lock runs.
    FreeLibrary(bare);
}

}  // namespace
}  // namespace lap_test
