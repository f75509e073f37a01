// Shared by lap_qz's tests: a device with the suite's first-run store and a known password, the
// plugin attached as the platform attaches it, and helpers to read what the plugin left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "lap_qz.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/module.h"
#include "platform/host/process.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "platform/sync.h"
#include "resource.h"
#include "scripted_user.h"
#include "tarvel/first_run_store.h"
#include "shared/lock_request.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "recording_plugin.h"
#include "temp_root.h"

namespace lap_test {

using platform::testing::ScriptedUser;

inline constexpr WCHAR kPassword[] = u"Open Sesame 7";
inline constexpr WCHAR kOwnerEmail[] = u"owner@example.com";
// Fri, 05 Jan 2007 21:05:00 UTC.
inline constexpr std::int64_t kFriday2105 = 1168031100000;
inline constexpr WCHAR kFriday2105LockTime[] = u"At 09:05 PM - Fri, Jan 05, 2007 ";
inline constexpr WCHAR kCallScreeningMutex[] = u"_EXTAPIA_EXE_MUTEX_";

inline std::u16string ReadText(const SettingValue& value) {
    WCHAR buffer[kTextReadLimitUnits] = {};
    if (ReadSettingText(value, buffer, kTextReadLimitUnits) != ERROR_SUCCESS) {
        return u"<missing>";
    }
    return buffer;
}

inline void DeleteSetting(const SettingValue& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, value.key, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    RegDeleteValueW(key, value.name);
    RegCloseKey(key);
}

inline bool MutexExists(LPCWSTR name = kCallScreeningMutex) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex == nullptr) {
        return false;
    }
    CloseHandle(mutex);
    return true;
}

inline std::string DeviceLog() {
    std::ifstream file(platform::DeviceLogPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The platform's lock request as the event-trigger program leaves it, without the call.
inline void RequestLockRecord(LPCWSTR reason) {
    WriteLockRecord(reason);
}

// What the authentication subsystem passes for every lock request.
inline BOOL Verify(HWND parent = nullptr) {
    return plugin::VerifyUser(&kSuiteAuthEvent, kVerifyUserDisplayText, parent, kVerifyUserOptions,
                              nullptr);
}

// Types the password and chooses "OK" on the lock screen.
inline ScriptedUser& Unlock(ScriptedUser& user, std::u16string_view password = kPassword) {
    return user.ExpectDialog(IDD_LOCK_SCREEN).Type(IDC_PASSWORD, password).Choose(u"OK");
}

// Types a wrong password, is told so, and wipes the field again.
inline ScriptedUser& WrongPassword(ScriptedUser& user, std::u16string_view wrong = u"guess") {
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Type(IDC_PASSWORD, wrong)
        .Choose(u"OK")
        .ExpectMessageBox(u"Oops...", u"Wrong Password!", MB_ICONHAND)
        .Answer(IDOK)
        .ExpectDialog(IDD_LOCK_SCREEN)
        // The field keeps what was typed, masked as first-run setup leaves LockImage.
        .ExpectText(IDC_PASSWORD, std::u16string(wrong.size(), u'*'));
    return user.Type(IDC_PASSWORD, std::u16string(wrong.size(), u'\b'));
}

class LapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        platform::clock::SetFakeTime(kFriday2105);
        WCHAR matchId[kMatchIdChars + 1] = {};
        ASSERT_TRUE(ComposeMatchId(kPassword, u'K', matchId, kMatchIdChars + 1));
        WriteFirstRunDefaults(u"Owner", kOwnerEmail, u"5551234", matchId);
        // The plugin as it is right after the platform loaded it.
        DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr);
    }
    void TearDown() override { platform::clock::ClearFakeTime(); }

    platform::testing::TempRoot root_;
};

}  // namespace lap_test
