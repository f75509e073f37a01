// The plugin's entry points other than VerifyUser, its debug checks, and the built module as the
// authentication subsystem loads it.
#include "lap_fixture.h"
#include "platform/lass.h"
#include "recording_plugin.h"

namespace lap_test {
namespace {

// The exact body expected in the "System Lockout" box whenever enrollment runs without a password.
constexpr WCHAR kSystemLockoutText[] =
    u"A password is required to lock your handheld.\n\n\nThis feature will secure your Treo and "
    u"prevent its unauthorized use.";

// Only a size of 8 returns TRUE and sets the flags to 1; any other size returns FALSE and leaves
// the sentinel flags alone. The size field is never rewritten, and a null pointer returns FALSE.
TEST(InitLap, AcceptsOnlyTheEightByteStructure) {
    constexpr DWORD kSentinel = 0xA5A5A5A5;
    struct Case {
        DWORD size;
        BOOL result;
        DWORD flags;
    } const cases[] = {
        {8, TRUE, 1}, {12, FALSE, kSentinel}, {0, FALSE, kSentinel}, {7, FALSE, kSentinel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        InitLap init{c.size, kSentinel};
        EXPECT_EQ(InitLAP(&init), c.result);
        EXPECT_EQ(init.size, c.size);
        EXPECT_EQ(init.flags, c.flags);
    }
    EXPECT_FALSE(InitLAP(nullptr));
}

class EntryPoints : public LapTest {};

// The notice is titled "Tarvel Lock"; closing it does not end the call, and only the OK button
// does, whose id becomes the return value. Nothing is locked.
TEST_F(EntryPoints, TheEnrollmentNoticeEndsWithItsButton) {
    ScriptedUser user;
    user.ExpectDialog(IDD_ENROLLMENT)
        .ExpectDialog(u"Tarvel Lock")
        .Expect("the notice says where to go",
                [](const platform::user::Screen& s) {
                    for (const auto& child : s.Foreground()->children) {
                        if (child.text ==
                            u"To Lock the device please go through the tarvel application.") {
                            return true;
                        }
                    }
                    return false;
                })
        .Close()  // only the button ends it
        .ExpectDialog(IDD_ENROLLMENT)
        .Click(IDC_ENROLLMENT_OK);
    EXPECT_EQ(CreateEnrollmentConfigDialog(nullptr), IDC_ENROLLMENT_OK);
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
}

// For each of these UnAssign values, including a missing one, enrollment shows the lockout box,
// returns TRUE and records no lock state or type.
TEST_F(EntryPoints, EnrollmentWithoutAPasswordSaysSystemLockout) {
    for (LPCWSTR unAssign : {u"yes", u"No", static_cast<LPCWSTR>(nullptr)}) {
        SCOPED_TRACE(unAssign != nullptr ? platform::Utf16ToUtf8(unAssign) : "missing");
        if (unAssign != nullptr) {
            ASSERT_EQ(WriteSettingText(settings::UnAssign, unAssign), ERROR_SUCCESS);
        } else {
            DeleteSetting(settings::UnAssign);
        }
        ScriptedUser user;
        user.ExpectMessageBox(u"System Lockout", kSystemLockoutText, MB_ICONHAND).Answer(IDOK);
        EXPECT_TRUE(LAPCreateEnrollmentConfigDialog(nullptr, 0));
        user.Finish();
        EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
        EXPECT_EQ(ReadText(settings::LockState), u"no");
        EXPECT_EQ(ReadText(settings::LockType), u"");
    }
}

// While the screen is up, the lock state, type and time have been written from the fake clock;
// afterwards both flags are "no", and the recording plugin's null state shows the platform was
// never asked.
TEST_F(EntryPoints, EnrollmentLocksNowThroughThePluginsOwnVerifyUser) {
    // The platform's subsystem would answer with another plugin: it must not be asked.
    platform::testing::ActivateRecordingPlugin();
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN).Do([] {
        EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
        EXPECT_EQ(ReadText(settings::LockState), u"yes");
        EXPECT_EQ(ReadText(settings::LockType), kReasonLockNow);
        EXPECT_EQ(ReadText(settings::LockTime), kFriday2105LockTime);
    });
    WrongPassword(user);
    Unlock(user);
    EXPECT_TRUE(LAPCreateEnrollmentConfigDialog(nullptr, 0x1234));
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
    EXPECT_EQ(ReadText(settings::LockState), u"no");
    EXPECT_EQ(platform::testing::RecordingPluginState(), nullptr);  // never loaded
    platform::testing::UnloadActivePlugin();
}

// ModuleInstance points at a library without the lock screen's resources, so VerifyUser fails.
// Enrollment then shows "Error in VerifyUser", still returns TRUE, and leaves the device marked
// locked.
TEST_F(EntryPoints, EnrollmentReportsAVerificationThatFailed) {
    platform::testing::UseBuiltPrograms();
    HINSTANCE bare = LoadLibraryW(u"test_lap.dll");  // no lock screen in it
    ASSERT_NE(bare, nullptr);
    ModuleInstance = bare;
    ScriptedUser user;
    user.ExpectMessageBox(u"Warning", u"Error in VerifyUser", 0).Answer(IDOK);
    EXPECT_TRUE(LAPCreateEnrollmentConfigDialog(nullptr, 0));
    user.Finish();
    EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");  // still locked
    FreeLibrary(bare);
}

TEST_F(EntryPoints, DebugChecksNameTheirSourceAndLine) {
    // With no module instance, each entry point below logs a debug check naming its file and
    // continues.
    ModuleInstance = nullptr;
    // Each check reports and the call goes on; in this test program the resources are the
    // program's own, so the dialogs still come up.
    {
        ScriptedUser user;
        user.ExpectDialog(IDD_ENROLLMENT).Click(IDC_ENROLLMENT_OK);
        EXPECT_EQ(CreateEnrollmentConfigDialog(nullptr), IDC_ENROLLMENT_OK);
        user.Finish();
    }
    {
        ASSERT_EQ(WriteSettingText(settings::UnAssign, u"yes"), ERROR_SUCCESS);
        ScriptedUser user;
        user.ExpectMessageBox(u"System Lockout", kSystemLockoutText).Answer(IDOK);
        EXPECT_TRUE(LAPCreateEnrollmentConfigDialog(nullptr, 0));
        user.Finish();
    }
    {
        ScriptedUser user;
        // With no lock request pending, Verify returns TRUE without showing a dialog.
        EXPECT_TRUE(Verify());  // nothing pending
        user.Finish();
    }
    const std::string log = DeviceLog();
    for (const char* line : {"Unknown: DEBUGCHK failed in file enroll at line 57 ",
                             "Unknown: DEBUGCHK failed in file enroll at line 71 ",
                             "Unknown: DEBUGCHK failed in file lap_qz at line 2251 "}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
    }
}

// The built lap_qz.dll, named the active plugin by first-run setup, verifying through the
// platform: its own resources, its instance from process attach, its state kept between locks.
TEST_F(EntryPoints, TheModuleLocksThroughThePlatform) {
    // Built programs plus a configuration reload make the platform load the built module as the
    // active plugin. Two locks in a row show that the module's state carries from one lock to the
    // next.
    platform::testing::UseBuiltPrograms();
    LASSReloadConfig();
    for (int lock = 1; lock <= 2; ++lock) {
        RequestLockRecord(kReasonLockNow);
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN)
            .ExpectDialog(u"Tarvel Zadedodu")
            .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_CLOSED)
            .ExpectImage(IDC_PRODUCT_ICON, IDI_PRODUCT)
            .ExpectText(IDC_NAME_LINE, u"Owner")  // ShowOwner is on at first run
            .ExpectSoftKeys({u"Toggle", u"OK"});
        WrongPassword(user);
        Unlock(user);
        // This calls the platform's global VerifyUser, not the plugin's, so the request passes
        // through the authentication subsystem.
        EXPECT_TRUE(::VerifyUser(&kSuiteAuthEvent, kVerifyUserDisplayText, nullptr,
                                 kVerifyUserOptions, nullptr));
        user.Finish();
        EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
    }
    HINSTANCE module = GetModuleHandleW(u"lap_qz.dll");
    ASSERT_NE(module, nullptr);
    // The handle differs from this program's own, so the resources and instance used were the
    // module's.
    EXPECT_NE(module, GetModuleHandleW(nullptr));
    // The module's own counter, not this program's copy.
    EXPECT_EQ(FailedAttempts, 0);
    platform::testing::UnloadActivePlugin();
    // Once unloaded, the module is no longer mapped.
    EXPECT_EQ(GetModuleHandleW(u"lap_qz.dll"), nullptr);
}

}  // namespace
}  // namespace lap_test
