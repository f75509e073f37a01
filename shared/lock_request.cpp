/*
 * Carries out a lock request: it writes the lock record under the General key, waits when asked
 * to, reloads the platform configuration and calls VerifyUser, then reports a failed verification
 * in a message box. LockProtectionActive is a separate check that interactive callers make first;
 * it reads UnAssign and warns unless the value is exactly "no".
 */
#include "shared/lock_request.h"

#include "platform/lass.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/time.h"
#include "platform/user.h"
#include "shared/audit_line.h"
#include "shared/settings_schema.h"

namespace {

constexpr WCHAR kSystemLockoutText[] =
    u"A password is required to lock your handheld.\n\n\nThis feature will secure your Treo and "
    u"prevent its unauthorized use.";
constexpr WCHAR kSystemLockoutCaption[] = u"System Lockout";

}  // namespace

BOOL LockProtectionActive(HWND owner) {
    WCHAR unAssign[kTextReadLimitUnits] = {};
    ReadSettingText(settings::UnAssign, unAssign, kTextReadLimitUnits);
    // A missing or unreadable UnAssign leaves the buffer empty, which is not "no", so the lockout
    // message is shown.
    if (IsNoFlag(unAssign, kTextReadLimitUnits)) {
        return TRUE;
    }
    MessageBoxW(owner, kSystemLockoutText, kSystemLockoutCaption, MB_OK | MB_ICONSTOP);
    return FALSE;
}

void WriteLockRecord(LPCWSTR reason) {
    WCHAR lockType[kLockReasonUnits] = {};
    lstrcpynW(lockType, reason, kLockReasonUnits);

    HKEY key = nullptr;
    // When the key cannot be opened, nothing is written and no audit line is sent.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        return;
    }
    SetTextAndFlush(key, settings::TarvelLock.name, kYes, settings::TarvelLock.bytes);
    SetTextAndFlush(key, settings::LockState.name, kYes, settings::LockState.bytes);
    SetTextAndFlush(key, settings::LockType.name, lockType, settings::LockType.bytes);
    // The key is closed before the audit line is written.
    RegCloseKey(key);
    // The log's line names the program that asks.
    AuditLine(u"lock requested (%s)", lockType);
}

void RequestLock(const LockRequest& request) {
    WriteLockRecord(request.reason);
    if (request.delayMs != 0) {
        Sleep(request.delayMs);
    }
    LASSReloadConfig();
    if (!VerifyUser(&kSuiteAuthEvent, kVerifyUserDisplayText, request.parent, kVerifyUserOptions,
                    nullptr)) {
        MessageBoxW(nullptr, kVerifyFailedText, request.failureCaption, MB_OK);
    }
}
