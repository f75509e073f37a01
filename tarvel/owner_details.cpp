// The owner details dialogs the main dialog opens, each behind its password gate: the owner's
// name and e-mail address (template 117), the emergency number (130) and the number the lock
// screen's call-owner button dials (135). Each stores its values on OK and nothing otherwise; the
// main dialog refreshes its labels from the store afterwards.
#include "owner_details.h"

#include "contact_lookup.h"
#include "dialog_helpers.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

DWORD CallNumberTyped = 0;

namespace {

constexpr WCHAR kImproperEntries[] = u"Please make proper entries!";

constexpr int kOwnerNameChars = settings::OwnerName.maxChars;
constexpr int kOwnerEmailChars = settings::OwnerEmail.maxChars;
constexpr int kEmergencyChars = settings::CEData.maxChars;
// The number field is read with room for 29 characters; the store keeps what its 30 bytes hold.
constexpr int kTypedNumberUnits = 30;
// Before a tag is copied in, the stored choice is four blanks: what remains when nothing is
// chosen.
constexpr WCHAR kNoTag[] = u"    ";
// The tags are one or two characters.
constexpr int kTagUnits = 5;

// The owner number dialog is sized to the screen above the menu bar (SHIDIF_SIZEDLG) and sends
// the input panel down; the top bit is one the shell does not know and passes over.
constexpr DWORD kOwnerNumberDialogFlags = 0x40000000 | SHIDIF_SIPDOWN | SHIDIF_SIZEDLG;

void Refuse() {
    MessageBoxW(nullptr, kImproperEntries, kOops, MB_OK | MB_ICONHAND);
}

// --- Owner identification ----------------------------------------------------------------------

// Puts a name and an e-mail address into the edits, each cut to what the store keeps.
void ShowOwner(HWND dialog, LPWSTR name, LPWSTR email) {
    name[kOwnerNameChars] = 0;
    email[kOwnerEmailChars] = 0;
    SetDlgItemTextW(dialog, IDC_OWNER_ID_NAME, name);
    SetDlgItemTextW(dialog, IDC_OWNER_ID_EMAIL, email);
}

void InitOwnerId(HWND dialog) {
    InitPage(dialog, kPopupBelowInputPanel, IDM_OK_CANCEL);
    SendDlgItemMessageW(dialog, IDC_OWNER_ID_NAME, EM_LIMITTEXT, kOwnerNameChars, 0);
    SendDlgItemMessageW(dialog, IDC_OWNER_ID_EMAIL, EM_LIMITTEXT, kOwnerEmailChars, 0);
    WCHAR name[kTextReadLimitUnits] = {};
    WCHAR email[kTextReadLimitUnits] = {};
    ReadSettingText(settings::OwnerName, name);
    ReadSettingText(settings::OwnerEmail, email);
    ShowOwner(dialog, name, email);
}

// The control panel's owner record; a missing key or value leaves the field empty. Nothing is
// stored until OK.
void GetOwnerInfo(HWND dialog) {
    WCHAR name[kTextReadLimitUnits] = {};
    WCHAR email[kTextReadLimitUnits] = {};
    ReadRegistryText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelName, name,
                     kTextReadLimitUnits);
    ReadRegistryText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelEmail, email,
                     kTextReadLimitUnits);
    ShowOwner(dialog, name, email);
}

void OnOwnerIdOk(HWND dialog) {
    WCHAR name[kOwnerNameChars + 1] = {};
    WCHAR email[kOwnerEmailChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_OWNER_ID_NAME, name, kOwnerNameChars + 1);
    GetDlgItemTextW(dialog, IDC_OWNER_ID_EMAIL, email, kOwnerEmailChars + 1);
    if (name[0] == 0 || email[0] == 0) {
        Refuse();
        return;
    }
    // Both values or neither: a store that cannot be written keeps the dialog open.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        return;
    }
    SetTextAndFlush(key, settings::OwnerName.name, name, settings::OwnerName.bytes);
    SetTextAndFlush(key, settings::OwnerEmail.name, email, settings::OwnerEmail.bytes);
    RegCloseKey(key);
    EndDialog(dialog, IDOK);
}

// --- Emergency number --------------------------------------------------------------------------

void InitEmergencyNumber(HWND dialog) {
    InitPage(dialog, kPopupBelowInputPanel, IDM_OK_CANCEL);
    WCHAR number[kTextReadLimitUnits] = {};
    ReadSettingText(settings::CEData, number);
    SetDlgItemTextW(dialog, IDC_EMERGENCY_NUMBER, number);
    SendDlgItemMessageW(dialog, IDC_EMERGENCY_NUMBER, EM_LIMITTEXT, kEmergencyChars, 0);
}

void OnEmergencyNumberOk(HWND dialog) {
    WCHAR number[kEmergencyChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_EMERGENCY_NUMBER, number, kEmergencyChars + 1);
    if (number[0] == 0) {
        Refuse();
        return;
    }
    WriteSettingText(settings::CEData, number);
    EndDialog(dialog, IDOK);
}

// --- Owner number ------------------------------------------------------------------------------

// One lookup, with the contacts store opened for it alone.
int LookUp(ContactLookupMode mode, HWND dialog) {
    OpenContactStore();
    const int result = LookUpOwnerContact(mode, dialog);
    CloseContactStore();
    return result;
}

void InitOwnerNumber(HWND dialog) {
    InitPage(dialog, kOwnerNumberDialogFlags, IDM_OK_CANCEL);
    // A number typed in an earlier opening must not stand in for the choice made in this one.
    CallNumberTyped = 0;
    if (LookUp(kLookupFill, dialog) != 0) {
        ShowControl(dialog, IDC_OWNER_NUMBER_EDIT, false);
        ShowControl(dialog, IDC_OWNER_NUMBER_UNDERLINE, false);
        return;
    }
    // No contact list to choose from: the number is typed in.
    ShowControl(dialog, IDC_OWNER_NUMBER_TAGS, false);
    ShowControl(dialog, IDC_OWNER_NUMBER_VALUE, false);
    ShowControl(dialog, IDC_OWNER_NUMBER_EDIT, true);
    ShowControl(dialog, IDC_OWNER_NUMBER_UNDERLINE, true);
    // No more than COData keeps: a longer number would be stored cut.
    SendDlgItemMessageW(dialog, IDC_OWNER_NUMBER_EDIT, EM_LIMITTEXT, settings::COData.maxChars, 0);
    ReadSettingText(settings::COData, CODataBuffer);
    SetDlgItemTextW(dialog, IDC_OWNER_NUMBER_EDIT,
                    lstrcmpW(CODataBuffer, u"None") == 0 ? u"" : CODataBuffer);
    SetDlgItemTextW(dialog, IDC_OWNER_NUMBER_LABEL, u"Enter the Owner Number:");
}

void OnOwnerNumberOk(HWND dialog) {
    if (CallNumberTyped == 1) {
        CODataBuffer[0] = 0;
        GetDlgItemTextW(dialog, IDC_OWNER_NUMBER_EDIT, CODataBuffer, kTypedNumberUnits);
        WriteSettingText(settings::COData, CODataBuffer);
    } else {
        lstrcpynW(CODataBuffer, kNoTag, kTextReadLimitUnits);
        HWND combo = GetDlgItem(dialog, IDC_OWNER_NUMBER_TAGS);
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (selected != CB_ERR &&
            SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0) < kTagUnits) {
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                         reinterpret_cast<LPARAM>(CODataBuffer));
        }
        WriteSettingTextBytes(settings::COData, CODataBuffer, kCODataTagBytes);
    }
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR OwnerIdDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitOwnerId(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            FocusIfInFront(dialog, IDC_OWNER_ID_NAME);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case IDC_OWNER_ID_GET_INFO:
                    GetOwnerInfo(dialog);
                    return TRUE;
                case ID_OK:
                    OnOwnerIdOk(dialog);
                    return TRUE;
                case ID_CANCEL:
                case IDOK:  // the Enter key
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}

INT_PTR EmergencyNumberDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitEmergencyNumber(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case ID_OK:
                    OnEmergencyNumberOk(dialog);
                    return TRUE;
                case ID_CANCEL:
                case IDOK:  // the Enter key
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}

INT_PTR OwnerNumberDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitOwnerNumber(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case IDC_OWNER_NUMBER_EDIT:
                    if (HIWORD(wparam) != EN_CHANGE) {
                        return FALSE;
                    }
                    CallNumberTyped = 1;
                    return TRUE;
                case IDC_OWNER_NUMBER_TAGS:
                    if (HIWORD(wparam) != CBN_SELCHANGE) {
                        return FALSE;
                    }
                    LookUp(kLookupRefresh, dialog);
                    return TRUE;
                case ID_OK:
                    OnOwnerNumberOk(dialog);
                    return TRUE;
                case ID_CANCEL:
                case IDOK:  // the Enter key
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}
