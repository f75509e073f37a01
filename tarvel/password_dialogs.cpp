// The password dialogs: the set-password page (template 119), the reconfirm page (124) and the
// verify dialog (118).
//
// The two pages serve the first-run setup (OpenedFromMainDialog 0), where the password is only
// carried on to the setup's last step, and the main dialog's "Set Password" (1), where the
// reconfirm page stores it. Only those two places ever write MatchID.
#include "dialog_helpers.h"
#include "platform/resources.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

// Header texts carry trailing blanks so that they cover the template's text.
constexpr WCHAR kSetPasswordHeader[] = u"Specify Password:                               ";  // 31
constexpr WCHAR kReconfirmHeader[] =
    u"Reconfirm Password:                                     ";                    // 37
constexpr WCHAR kVerifyHeader[] = u"Please specify a Password:                  ";  // 18

// Characters a typed entry is read with where it is compared with a password: one more than the
// longest password, so that a longer entry is never cut down to the password it starts with.
constexpr int kEntryReadUnits = kPasswordMaxChars + 2;
// The reconfirm page reads up to 99 characters.
constexpr int kReconfirmReadUnits = 100;

// The strength pictures, by level, of the set-password page and of the reconfirm page.
int SetPasswordStrengthBitmap(DWORD level) {
    switch (level) {
        case 1:
            return IDB_STRENGTH_WEAK;
        case 2:
            return IDB_STRENGTH_MEDIUM;
        default:
            return IDB_STRENGTH_STRONG;
    }
}

int ReconfirmStrengthBitmap(DWORD level) {
    switch (level) {
        case 1:
            return IDB_RECONFIRM_WEAK;
        case 2:
            return IDB_RECONFIRM_MEDIUM;
        default:
            return IDB_RECONFIRM_STRONG;
    }
}

// Shows `bitmap` in a picture static; the picture it replaces belonged to the page.
void ShowPicture(HWND page, int control, int bitmap) {
    HBITMAP image = LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(bitmap));
    auto previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
        page, control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (previous != nullptr && previous != image) {
        DeleteObject(previous);
    }
}

void Focus(HWND page, int control) {
    SetFocus(GetDlgItem(page, control));
}

// Cancel from the main dialog goes back to it; during the first-run setup it abandons the setup,
// which has stored nothing yet.
void CancelPage(HWND page) {
    if (OpenedFromMainDialog == 1) {
        EndDialog(page, 0);
        return;
    }
    EndApplication();
}

// --- Set-password page -------------------------------------------------------------------------

// "Unassign" is offered only from the main dialog, and only while security is on.
void OfferUnassign(HWND page) {
    WCHAR unassign[kTextReadLimitUnits] = {};
    if (OpenedFromMainDialog == 0 ||
        (ReadSettingText(settings::UnAssign, unassign) == ERROR_SUCCESS &&
         lstrcmpW(unassign, kYes) == 0)) {
        ShowWindow(GetDlgItem(page, IDC_SET_UNASSIGN), SW_HIDE);
    }
}

void WarnTooLong() {
    MessageBoxW(nullptr, u"You have exeed the length!", kOops, MB_OK | MB_ICONHAND);
}

void OnPasswordChanged(HWND page) {
    const int length = GetWindowTextLengthW(GetDlgItem(page, IDC_SET_EDIT));
    if (length > kPasswordEntryLimit) {
        WarnTooLong();
        return;
    }
    if (length < kStrongPasswordMinChars) {
        PasswordStrength = 1;
    } else {
        WCHAR text[kPasswordEntryLimit + 1] = {};
        GetDlgItemTextW(page, IDC_SET_EDIT, text, kPasswordEntryLimit + 1);
        PasswordStrength = ClassifyPasswordStrength(text);
    }
    ShowPicture(page, IDC_SET_STRENGTH, SetPasswordStrengthBitmap(PasswordStrength));
}

void OnNext(HWND page) {
    // An entry over the limit is refused as a whole: cut down, it would not be what was typed.
    if (GetWindowTextLengthW(GetDlgItem(page, IDC_SET_EDIT)) > kPasswordEntryLimit) {
        WarnTooLong();
        return;
    }
    CurrentPassword[0] = 0;
    GetDlgItemTextW(page, IDC_SET_EDIT, CurrentPassword, kPasswordEntryLimit + 1);
    if (CurrentPassword[0] == 0) {
        MessageBoxW(page, u"Please enter password!", kOops, MB_OK | MB_ICONHAND);
        return;
    }
    RunDialog(IDD_RECONFIRM_PASSWORD, ReconfirmPasswordDlgProc);
    EndDialog(page, 0);
}

void OnUnassign(HWND page) {
    WriteSettingText(settings::UnAssign, kYes);
    MessageBoxW(nullptr, u"Tarvel security has \nnow been disabled.", u"Tarvel",
                MB_OK | MB_ICONASTERISK);
    EndDialog(page, 0);
}

// --- Reconfirm page ----------------------------------------------------------------------------

void OnReconfirm(HWND page, bool next) {
    WCHAR typed[kReconfirmReadUnits] = {};
    GetDlgItemTextW(page, IDC_RECONFIRM_EDIT, typed, kReconfirmReadUnits);
    if (typed[0] == 0) {
        MessageBoxW(page, u"Please enter the password!", kOops, MB_OK | MB_ICONHAND);
        return;
    }
    if (lstrcmpW(typed, CurrentPassword) != 0) {
        MessageBoxW(page, u"Password does not match!", kOops, MB_OK | MB_ICONHAND);
        return;
    }
    if (next && OpenedFromMainDialog == 0) {
        // The setup carries the password on and stores it with everything else at its end.
        RunDialog(IDD_SETUP_DEVICE, DevicePageDlgProc);
        EndDialog(page, 0);
        return;
    }
    WCHAR stored[kMatchIdBufferUnits] = {};
    if (!BuildMatchId(CurrentPassword, stored, kMatchIdBufferUnits) || !StoreMatchId(stored)) {
        return;  // nothing stored; the page stays
    }
    EndDialog(page, 0);
}

// --- Verify dialog -----------------------------------------------------------------------------

void OnVerify(HWND dialog) {
    WCHAR typed[kEntryReadUnits] = {};
    GetDlgItemTextW(dialog, IDC_VERIFY_EDIT, typed, kEntryReadUnits);
    if (typed[0] == 0) {
        MessageBoxW(nullptr, u"Please enter the password!", kOops, MB_OK | MB_ICONHAND);
    } else if (lstrcmpW(typed, CurrentPassword) == 0) {
        PasswordVerified = 1;
        EndDialog(dialog, IDOK);
    } else {
        MessageBoxW(nullptr, u"Wrong Password!", kOops, MB_OK | MB_ICONHAND);
    }
}

}  // namespace

DWORD ClassifyPasswordStrength(LPCWSTR text) {
    bool lower = false;
    bool upper = false;
    bool digit = false;
    bool symbol = false;
    const int length = TextLength(text);
    for (int i = 0; i < length; ++i) {
        const WCHAR c = text[i];
        if (c >= u'a' && c <= u'z') {
            lower = true;
        } else if (c >= u'A' && c <= u'Z') {
            upper = true;
        } else if (c >= u'0' && c <= u'9') {
            digit = true;
        } else {
            symbol = true;
        }
    }
    if (lower && upper && digit) {
        return 3;
    }
    if ((lower && digit) || (upper && digit) || (lower && upper)) {
        return symbol ? 3 : 2;
    }
    return length >= 16 ? 3 : 2;
}

INT_PTR SetPasswordDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(page, kFullScreenPage, IDM_NEXT_CANCEL);
            OfferUnassign(page);
            Focus(page, IDC_SET_EDIT);
            return FALSE;  // the focus is set
        case WM_PAINT:
            HideInputPanelButton(page);
            DrawHeaderText(GetDlgItem(page, IDC_SET_HEADER), kSetPasswordHeader);
            FocusIfInFront(page, IDC_SET_EDIT);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(page);
            switch (LOWORD(wparam)) {
                case IDC_SET_EDIT:
                    if (HIWORD(wparam) != EN_CHANGE) {
                        return FALSE;
                    }
                    OnPasswordChanged(page);
                    return TRUE;
                case ID_NEXT:
                    OnNext(page);
                    return TRUE;
                case IDC_SET_UNASSIGN:
                    OnUnassign(page);
                    return TRUE;
                case ID_NEXT_CANCEL:
                case IDCANCEL:
                    CancelPage(page);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page,
                           GetScreenOrientation() == 1 ? IDD_SET_PASSWORD : IDD_WELCOME);
            return TRUE;
        case WM_DESTROY:
            FreePictures(page);
            return FALSE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}

INT_PTR ReconfirmPasswordDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(page, kFullScreenPage,
                     OpenedFromMainDialog == 1 ? IDM_OK_CANCEL : IDM_NEXT_CANCEL);
            ShowPicture(page, IDC_RECONFIRM_STRENGTH, ReconfirmStrengthBitmap(PasswordStrength));
            Focus(page, IDC_RECONFIRM_EDIT);
            return FALSE;
        case WM_PAINT:
            HideInputPanelButton(page);
            DrawHeaderText(GetDlgItem(page, IDC_RECONFIRM_HEADER), kReconfirmHeader);
            FocusIfInFront(page, IDC_RECONFIRM_EDIT);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(page);
            switch (LOWORD(wparam)) {
                case ID_OK:
                    OnReconfirm(page, false);
                    return TRUE;
                case ID_NEXT:
                    OnReconfirm(page, true);
                    return TRUE;
                case ID_NEXT_CANCEL:
                case ID_CANCEL:
                case IDCANCEL:
                    CancelPage(page);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page,
                           GetScreenOrientation() == 1 ? IDD_RECONFIRM_PASSWORD : IDD_WELCOME);
            return TRUE;
        case WM_DESTROY:
            FreePictures(page);
            return FALSE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}

INT_PTR VerifyPasswordDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kPopupBelowInputPanel, IDM_OK_CANCEL);
            ReadStoredPassword();
            Focus(dialog, IDC_VERIFY_EDIT);
            return FALSE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_VERIFY_HEADER), kVerifyHeader);
            FocusIfInFront(dialog, IDC_VERIFY_EDIT);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case ID_OK:
                    OnVerify(dialog);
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
        default:
            return FALSE;
    }
}
