// The welcome page (template 123): the first page of the first-run setup. "Start Here" goes on to
// the set-password page only while the phone radio is on, because the setup's later pages need
// the phone line (the device's own number).
#include "dialog_helpers.h"
#include "platform/registry.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kRadioOffText[] =
    u"Wireless mode is Off and it needs to be turned on. Please turn it on now.";
constexpr WCHAR kRadioOffCaption[] = u"       Wireless mode is Off ";

// Whether the phone radio is on; an unreadable state counts as off.
bool RadioIsOn() {
    DWORD available = 0;
    return ReadRegistryNumber(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCellularSystemAvailable,
                              &available) == ERROR_SUCCESS &&
           available != 0;
}

void StartHere(HWND dialog) {
    HideInputPanelButton(dialog);
    if (RadioIsOn()) {
        RunDialog(IDD_SET_PASSWORD, SetPasswordDlgProc);
    } else {
        MessageBoxW(dialog, kRadioOffText, kRadioOffCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    HideInputPanelButton(dialog);
}

}  // namespace

INT_PTR WelcomeDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kFullScreenPage, IDM_WELCOME);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            SendDlgItemMessageW(dialog, IDC_WELCOME_HEADER, WM_SETFONT,
                                reinterpret_cast<WPARAM>(GetHeaderFont()), TRUE);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case ID_START_HERE:
                    StartHere(dialog);
                    return TRUE;
                case IDCANCEL:
                    // Leaving the setup before it began installs nothing to roll back.
                    EndDialog(dialog, 0);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
    }
}
