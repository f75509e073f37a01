// The uninstall password dialog (template 138): the owner proves the password before the suite
// may be removed. The answer to the installer is `Uninstall`: left at 1 on the right password,
// set to 0 on Cancel.
//
// With no readable stored password nothing typed matches, so a removal that was asked for before
// any password was set cannot be confirmed here; Cancel still works.
#include "dialog_helpers.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

// Header texts carry trailing blanks so that they cover the template's text (30 here).
constexpr WCHAR kHeader[] = u"Passowrd Required:                              ";
constexpr WCHAR kPrompt[] = u"Specify password to Uninstall Tarvel: ";
constexpr WCHAR kBelongsTo[] = u"This device belongs to:";

// Owner texts are read with the readers' usual limit of 500 bytes.
WCHAR OwnerNameText[kTextReadLimitUnits] = {};
WCHAR OwnerEmailText[kTextReadLimitUnits] = {};

void ShowOwner(HWND dialog) {
    OwnerNameText[0] = 0;
    OwnerEmailText[0] = 0;
    ReadSettingText(settings::OwnerName, OwnerNameText);
    ReadSettingText(settings::OwnerEmail, OwnerEmailText);
    if (OwnerNameText[0] != 0) {
        SetDlgItemTextW(dialog, IDC_PROTECTED_BY, kBelongsTo);
        SetDlgItemTextW(dialog, IDC_OWNER_CONTACT_LINE, OwnerEmailText);
        SetDlgItemTextW(dialog, IDC_OWNER_NAME_LINE, OwnerNameText);
    }
    SendDlgItemMessageW(dialog, IDC_OWNER_NAME_LINE, WM_SETFONT,
                        reinterpret_cast<WPARAM>(GetHeaderFont()), TRUE);
}

void Confirm(HWND dialog) {
    ReadStoredPassword();
    // One character more than the longest password: a longer entry must not be cut down to the
    // password it starts with.
    WCHAR typed[kPasswordMaxChars + 2] = {};
    GetDlgItemTextW(dialog, IDC_UNINSTALL_PASSWORD, typed, kPasswordMaxChars + 2);
    if (typed[0] == 0) {
        MessageBoxW(nullptr, u"Please enter the password!", kOops, MB_OK | MB_ICONHAND);
    } else if (lstrcmpW(typed, CurrentPassword) == 0) {
        EndDialog(dialog, kUninstallAnswered);
    } else {
        MessageBoxW(nullptr, u"Wrong Password", kOops, MB_OK);
    }
}

void Cancel(HWND dialog) {
    HKEY general = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_WRITE, &general) == ERROR_SUCCESS) {
        SetNumberAndFlush(general, settings::Uninstall.name, 0);
        RegCloseKey(general);
    }
    EndDialog(dialog, kUninstallAnswered);
}

}  // namespace

INT_PTR UninstallDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kFullScreenPageNoCancel, IDM_OK_CANCEL);
            return TRUE;
        case WM_PAINT:
            ShowOwner(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_UNINSTALL_HEADER), kHeader);
            DrawHeaderText(GetDlgItem(dialog, IDC_UNINSTALL_PROMPT), kPrompt);
            FocusIfInFront(dialog, IDC_UNINSTALL_PASSWORD);
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case ID_OK:
                    Confirm(dialog);
                    return TRUE;
                case ID_CANCEL:
                    Cancel(dialog);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, kUninstallClosed);
            return TRUE;
        default:
            return FALSE;
    }
}
