// The lock screen (dialog 103): full screen and modal for as long as the device is locked. It
// ends only through the right password.
#include "lap_qz.h"
#include "platform/shell.h"
#include "resource.h"

namespace {

BOOL OnInitDialog(HWND dialog) {
    SHINITDLGINFO shell = {};
    shell.dwMask = SHIDIM_FLAGS;
    shell.hDlg = dialog;
    shell.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_DONEBUTTON;
    SHInitDialog(&shell);

    SHMENUBARINFO menuBar = {};
    menuBar.cbSize = sizeof(menuBar);
    menuBar.hwndParent = dialog;
    menuBar.dwFlags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
    menuBar.nToolBarId = IDM_LOCK_SCREEN;
    menuBar.hInstRes = ModuleInstance;
    SHCreateMenuBar(&menuBar);

    // The layouts, the note area and the password masking are set up here from the settings.

    // Call screening needs the owner's numbers before the first call comes in.
    LookUpOwnerNumber();
    SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
    return FALSE;  // the focus is set
}

BOOL OnCommand(HWND dialog, WORD command) {
    switch (command) {
        case IDOK:  // the title bar's done button: the lock screen cannot be dismissed
            return TRUE;
        case IDC_CALL_OWNER:
            CallOwner();
            return TRUE;
        case IDM_OK:
            EnterPassword(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR LockScreenDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wparam));
        default:
            return FALSE;
    }
}
