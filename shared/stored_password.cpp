// The registry half of the password codec: building from the clock, storing, reading back.
#include "platform/strings.h"
#include "platform/time.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

WCHAR CurrentPassword[kPasswordMaxChars + 1] = {};

namespace {

// Reads MatchID and decodes it into `password`; empty when it is missing or damaged.
BOOL ReadPassword(LPWSTR password, int capacity) {
    WCHAR stored[kMatchIdBufferUnits] = {};
    // A value longer than the buffer is cut; only its first 33 characters count anyway.
    ReadSettingText(settings::MatchID, stored, kMatchIdBufferUnits);
    return DecodeMatchId(stored, kMatchIdBufferUnits, password, capacity);
}

}  // namespace

BOOL BuildMatchId(LPCWSTR password, LPWSTR storedForm, int capacity) {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    return ComposeMatchId(password, KeyLetterForSecond(now.wSecond), storedForm, capacity);
}

BOOL StoreMatchId(LPCWSTR storedForm) {
    if (storedForm == nullptr) {
        return FALSE;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings::MatchID.key, 0, KEY_WRITE, &key) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    SetTextAndFlush(key, settings::MatchID.name, storedForm, settings::MatchID.bytes);
    SetTextAndFlush(key, settings::UnAssign.name, kNo, settings::UnAssign.bytes);
    RegCloseKey(key);
    return TRUE;
}

BOOL ReadStoredPassword() {
    return ReadPassword(CurrentPassword, kPasswordMaxChars + 1);
}

BOOL MatchesStoredPassword(LPCWSTR typed) {
    WCHAR password[kPasswordMaxChars + 1];
    if (typed == nullptr || !ReadPassword(password, kPasswordMaxChars + 1)) {
        return FALSE;
    }
    return lstrcmpW(password, typed) == 0;
}
