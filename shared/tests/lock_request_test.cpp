/*
 * Checks the lock request module against a registry fixture. It covers the lock record's three
 * General values with their byte counts and zero filler, and the cut of the reason to 34
 * characters. It checks that nothing is created when the store is missing, and when
 * LockProtectionActive shows the System Lockout box. It also checks what RequestLock hands to the
 * recording plugin. Each fixture test starts from an unlocked record seeded in SetUp. ScriptedUser
 * lists the message boxes a step must show, and Finish checks that they came.
 */
#include <gtest/gtest.h>

#include <string>

#include "recording_plugin.h"
#include "registry_fixture.h"
#include "scripted_user.h"
#include "shared/lock_request.h"
#include "shared/settings_schema.h"

namespace {

using shared_testing::QueryRaw;
using shared_testing::RawValue;

constexpr WCHAR kSystemLockoutText[] =
    u"A password is required to lock your handheld.\n\n\nThis feature will secure your Treo and "
    u"prevent its unauthorized use.";

RawValue General(LPCWSTR name) {
    return QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, name);
}

class LockRequestTest : public shared_testing::DeviceTest {
  protected:
    void SetUp() override {
        // The key has to exist first: writers open it with KEY_WRITE and never create it, as the
        // test without a store shows.
        shared_testing::CreateKey(HKEY_LOCAL_MACHINE, kGeneralKey);
        shared_testing::SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"TarvelLock", u"no");
        shared_testing::SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"LockState", u"no");
        shared_testing::SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"LockType", u"By: Lock Now");
    }
};

TEST_F(LockRequestTest, RecordIsWrittenWithItsByteCounts) {
    WriteLockRecord(kReasonDeviceSynchronization);
    struct Expected {
        LPCWSTR name;
        std::u16string text;
        // Expected counts come from the schema: 25 bytes for TarvelLock and LockState from the
        // lock request, 70 for LockType.
        size_t bytes;
    } expected[] = {
        {u"TarvelLock", u"yes", 25},
        {u"LockState", u"yes", 25},
        {u"LockType", u"By: Device Synchronization", 70},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.text.begin(), e.text.end()));
        const RawValue raw = General(e.name);
        EXPECT_EQ(raw.type, REG_SZ);
        EXPECT_EQ(raw.bytes.size(), e.bytes);
        EXPECT_EQ(raw.Text(), e.text);
        EXPECT_TRUE(raw.ZeroFilledAfterText());
    }

    // A newer request overwrites the reason.
    WriteLockRecord(kReasonSdCardRemoval);
    EXPECT_EQ(General(u"LockType").Text(), u"By: SD Card Removal");
}

TEST_F(LockRequestTest, ReasonIsKeptToThirtyFourCharacters) {
    // 34 is LockType's maxChars, so a 38-character reason keeps only its first 34 characters.
    const std::u16string exact(34, u'R');
    WriteLockRecord(exact.c_str());
    EXPECT_EQ(General(u"LockType").Text(), exact);
    WriteLockRecord((exact + u"TAIL").c_str());
    EXPECT_EQ(General(u"LockType").Text(), exact);
}

TEST(LockRequestWithoutStore, WritesNothingAndCreatesNoKey) {
    // A plain TEST with its own empty root, not the fixture, so that the General key is absent.
    platform::testing::TempRoot root;
    WriteLockRecord(kReasonLockNow);
    EXPECT_FALSE(shared_testing::KeyExists(HKEY_LOCAL_MACHINE, kGeneralKey));
}

// Only exactly "no" makes protection active; "No", "no " and a missing value each show the lockout
// box and return FALSE, and none of the cases touches TarvelLock.
TEST_F(LockRequestTest, SystemLockoutUnlessProtectionIsOn) {
    struct Case {
        const char* what;
        LPCWSTR unAssign;  // nullptr: missing
        bool active;
    } cases[] = {
        {"no", u"no", true},  {"yes", u"yes", false},   {"missing", nullptr, false},
        {"No", u"No", false}, {"'no '", u"no ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_WRITE, &key),
                  ERROR_SUCCESS);
        // Cases share one fixture, so the previous case's UnAssign is removed before this case
        // sets its own, or leaves it missing.
        RegDeleteValueW(key, u"UnAssign");
        RegCloseKey(key);
        if (c.unAssign != nullptr) {
            shared_testing::SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"UnAssign", c.unAssign);
        }
        platform::testing::ScriptedUser user;
        if (!c.active) {
            user.ExpectMessageBox(u"System Lockout", kSystemLockoutText, MB_ICONHAND).Answer(IDOK);
        }
        EXPECT_EQ(LockProtectionActive(nullptr), c.active ? TRUE : FALSE);
        user.Finish();
        EXPECT_EQ(General(u"TarvelLock").Text(), u"no");
    }
}

TEST_F(LockRequestTest, RequestCallsThePlatformWithTheSuiteEvent) {
    platform::testing::ActivateRecordingPlugin();
    // The handle is only compared with what the plugin recorded, never used as a window.
    auto parent = reinterpret_cast<HWND>(0x40);
    RequestLock({kReasonLockNow, parent, 0, kWarningCaption});
    const TestLapState* state = platform::testing::RecordingPluginState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->verifies, 1);
    EXPECT_TRUE(state->event == kSuiteAuthEvent);
    EXPECT_EQ(std::u16string(state->displayText), u"Cvx Ssragsqy");
    EXPECT_EQ(state->parent, parent);
    EXPECT_EQ(state->options, 2u);
    EXPECT_EQ(state->extension, nullptr);

    // A failure says so with the requester's caption, and the record stays locked.
    platform::testing::SetRecordingPluginAnswer(FALSE);
    platform::testing::ScriptedUser user;
    user.ExpectMessageBox(u"Warning", u"Error in VerifyUser").Answer(IDOK);
    RequestLock({kReasonLockNow, nullptr, 0, kWarningCaption});
    user.Finish();
    // The record is written before verification, so a failed VerifyUser leaves it locked.
    EXPECT_EQ(General(u"TarvelLock").Text(), u"yes");
    EXPECT_EQ(General(u"LockState").Text(), u"yes");
    platform::testing::SetRecordingPluginAnswer(TRUE);
    platform::testing::UnloadActivePlugin();
}

}  // namespace
