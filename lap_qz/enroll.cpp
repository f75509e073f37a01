// enroll: what the platform's security settings ask of the plugin. The plugin has nothing to
// enrol (the password is set in the configuration program), so the configuration dialog only
// says where to go, and the enrollment call locks the device at once.
#include "lap_qz.h"

#include "platform/debug.h"
#include "platform/lass.h"
#include "platform/shell.h"
#include "resource.h"
#include "shared/lock_request.h"

namespace {

INT_PTR EnrollmentDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SHINITDLGINFO shell = {};
            shell.dwMask = SHIDIM_FLAGS;
            shell.hDlg = dialog;
            shell.dwFlags = SHIDIF_SIPDOWN | SHIDIF_FULLSCREENNOMENUBAR;
            SHInitDialog(&shell);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_ENROLLMENT_OK) {
                EndDialog(dialog, IDC_ENROLLMENT_OK);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

extern "C" PLATFORM_EXPORT INT_PTR CreateEnrollmentConfigDialog(HWND parent) {
    DEBUGCHK_AT(ModuleInstance != nullptr, u"enroll", 57);
    return DialogBoxParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_ENROLLMENT), parent,
                           EnrollmentDlgProc, 0);
}

extern "C" PLATFORM_EXPORT BOOL LAPCreateEnrollmentConfigDialog(HWND parent, DWORD) {
    DEBUGCHK_AT(ModuleInstance != nullptr, u"enroll", 71);
    if (!LockProtectionActive(parent)) {
        return TRUE;  // "System Lockout" was shown; nothing is locked without a password
    }
    // The lock time is written by VerifyUser when the lock screen opens.
    WriteLockRecord(kReasonLockNow);
    LASSReloadConfig();
    // This library's own VerifyUser, straight away rather than through the platform.
    if (!plugin::VerifyUser(&kSuiteAuthEvent, kVerifyUserDisplayText, nullptr, kVerifyUserOptions,
                            nullptr)) {
        MessageBoxW(parent, kVerifyFailedText, kWarningCaption, MB_OK);
    }
    return TRUE;
}
