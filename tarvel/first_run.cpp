// The last two pages of the first-run setup: the device page (template 107), which shows the
// device's own phone number, and the owner page (template 120), whose confirmation writes the
// whole store at once (first_run_store.h), makes the platform take up the suite's plugin and opens
// the main dialog. Until then nothing is written: abandoning any page leaves the device as it was.
#include "dialog_helpers.h"
#include "first_run_store.h"
#include "platform/lass.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kOwnerHeader[] = u"Owner Details:";

// What the pages carry to the final step.
constexpr int kOwnNumberChars = 15;
// OwnPhoneNumber holds up to 19 characters plus its terminator: what the device page's edit gives
// back on Next.
constexpr int kTakenNumberChars = 19;
constexpr int kOwnerNameChars = 24;
constexpr int kOwnerEmailChars = 49;
// The number of trailing digits ApplyOperatorRule keeps.
constexpr int kNumberKeptChars = 10;

// Filled by the device page, possibly edited by the owner, and read by the owner page's
// confirmation when it writes the store.
WCHAR OwnPhoneNumber[kTakenNumberChars + 1] = {};
WCHAR OperatorName[kTextReadLimitUnits] = {};

// --- Device page -------------------------------------------------------------------------------

void ShowOwnNumber(HWND page) {
    // Both are cleared first, so a read that writes nothing leaves them empty rather than holding
    // an earlier value.
    OwnPhoneNumber[0] = 0;
    OperatorName[0] = 0;
    // The read is cut to 15 characters; after a failure the number is empty, so the edit starts
    // blank.
    if (FAILED(ReadOwnPhoneNumber(OwnPhoneNumber, kOwnNumberChars + 1, 1))) {
        OwnPhoneNumber[0] = 0;
    }
    ReadRegistryText(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCurrentOperatorName, OperatorName,
                     kTextReadLimitUnits);
    ApplyOperatorRule(OwnPhoneNumber, OperatorName);
    SetDlgItemTextW(page, IDC_SETUP_DEVICE_PHONE, OwnPhoneNumber);
}

void OnDeviceNext(HWND page) {
    // Takes what the owner may have changed in the edit, up to 19 characters.
    GetDlgItemTextW(page, IDC_SETUP_DEVICE_PHONE, OwnPhoneNumber, kTakenNumberChars + 1);
    // The owner page runs modally. The device page ends only after it returns, which happens after
    // the main dialog it may open has closed.
    RunDialog(IDD_SETUP_OWNER, OwnerPageDlgProc);
    EndDialog(page, 0);
}

// --- Owner page --------------------------------------------------------------------------------

// The control panel's owner record starts the edits, cut to what they take.
void FillFromOwnerRecord(HWND page) {
    WCHAR name[kTextReadLimitUnits] = {};
    WCHAR email[kTextReadLimitUnits] = {};
    ReadRegistryText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelName, name,
                     kTextReadLimitUnits);
    ReadRegistryText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelEmail, email,
                     kTextReadLimitUnits);
    // Writing a terminator at the limit cuts each text to what its edit takes, matching the
    // EM_LIMITTEXT values set next.
    name[kOwnerNameChars] = 0;
    email[kOwnerEmailChars] = 0;
    SendDlgItemMessageW(page, IDC_SETUP_OWNER_NAME, EM_LIMITTEXT, kOwnerNameChars, 0);
    SendDlgItemMessageW(page, IDC_SETUP_OWNER_EMAIL, EM_LIMITTEXT, kOwnerEmailChars, 0);
    SetDlgItemTextW(page, IDC_SETUP_OWNER_NAME, name);
    SetDlgItemTextW(page, IDC_SETUP_OWNER_EMAIL, email);
}

void OnOwnerConfirm(HWND page) {
    WCHAR name[kOwnerNameChars + 1] = {};
    WCHAR email[kOwnerEmailChars + 1] = {};
    // The buffers match the edit limits, so nothing typed is cut here.
    GetDlgItemTextW(page, IDC_SETUP_OWNER_NAME, name, kOwnerNameChars + 1);
    GetDlgItemTextW(page, IDC_SETUP_OWNER_EMAIL, email, kOwnerEmailChars + 1);
    if (name[0] == 0 || email[0] == 0) {
        MessageBoxW(page, u"Please Complete the form!", kOops, MB_OK | MB_ICONHAND);
        return;
    }
    if (!IsProperEmail(email)) {
        MessageBoxW(nullptr, u"Improper Entry!", kOops, MB_OK | MB_ICONHAND);
        return;
    }
    WCHAR match_id[kMatchIdBufferUnits] = {};
    // The match id is built from CurrentPassword before the store is written.
    BuildMatchId(CurrentPassword, match_id, kMatchIdBufferUnits);
    WriteFirstRunDefaults(name, email, OwnPhoneNumber, match_id);
    // Runs only after every value is written, so the platform takes up the complete configuration.
    LASSReloadConfig();
    RunDialog(IDD_MAIN, MainDlgProc);
    EndDialog(page, 0);
}

}  // namespace

void ApplyOperatorRule(LPWSTR number, LPCWSTR operator_name) {
    // For these two operators the number is kept whole; for any other, only its last 10 characters
    // are kept.
    if (lstrcmpW(operator_name, u"Vodafone") == 0 || lstrcmpW(operator_name, u"MobileOne") == 0) {
        return;
    }
    const int length = TextLength(number);
    if (length > kNumberKeptChars) {
        // Example: "+6591234567" has 11 characters, so cut = 1; each character moves one place
        // left and i = 10 copies the terminator, giving "6591234567".
        const int cut = length - kNumberKeptChars;
        for (int i = 0; i <= kNumberKeptChars; ++i) {  // the terminator too
            number[i] = number[i + cut];
        }
    }
}

bool IsProperEmail(LPCWSTR email) {
    const int length = TextLength(email);
    int at = 0;
    while (at < length && email[at] != u'@') {
        ++at;
    }
    if (at == length) {
        return false;
    }
    bool full_stop = false;
    for (int i = at + 1; i < length; ++i) {
        if (email[i] == u'@') {
            return false;
        }
        full_stop = full_stop || email[i] == u'.';
    }
    return full_stop;
}

INT_PTR DevicePageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(page, kFullScreenPage, IDM_NEXT_CANCEL);
            ShowOwnNumber(page);
            return TRUE;
        // Returning FALSE lets the default paint run after the header control has been painted and
        // validated.
        case WM_PAINT:
            HideInputPanelButton(page);
            DrawHeaderText(GetDlgItem(page, IDC_SETUP_DEVICE_HEADER), u"Device Details:");
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(page);
            switch (LOWORD(wparam)) {
                case ID_NEXT:
                    OnDeviceNext(page);
                    return TRUE;
                case ID_NEXT_CANCEL:
                case IDCANCEL:
                    // EndApplication does not return, so nothing falls through into default.
                    EndApplication();
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}

INT_PTR OwnerPageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(page, kFullScreenPage, IDM_CONFIRM_CANCEL);
            FillFromOwnerRecord(page);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(page);
            DrawHeaderText(GetDlgItem(page, IDC_SETUP_OWNER_HEADER), kOwnerHeader);
            // The name edit gets the focus on each paint, but only while this page is in front.
            FocusIfInFront(page, IDC_SETUP_OWNER_NAME);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(page);
            switch (LOWORD(wparam)) {
                case ID_CONFIRM:
                    OnOwnerConfirm(page);
                    return TRUE;
                case ID_CONFIRM_CANCEL:
                case IDCANCEL:
                    EndApplication();
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}
