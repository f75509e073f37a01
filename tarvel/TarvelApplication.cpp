// The program's entry and its start-up decision, and the main settings dialog.
//
// Which top-level dialog runs is decided from the registry alone: a device that was never set up
// (no Tarvel key) gets the welcome page whatever else is stored; a removal waiting for the owner's
// password (`Uninstall` 1) gets only the uninstall dialog; anything else gets the main dialog.
// The command line ("/register", "/unregister") is not looked at.
#include <cstdlib>

#include "dialog_helpers.h"
#include "platform/notify.h"
#include "platform/registry.h"
#include "resource.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

HINSTANCE ModuleInstance = nullptr;
DWORD PasswordVerified = 0;
DWORD OpenedFromMainDialog = 0;
DWORD PasswordStrength = 0;

void ResetTarvelState() {
    PasswordVerified = 0;
    OpenedFromMainDialog = 0;
    PasswordStrength = 0;
    CurrentPassword[0] = 0;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    ModuleInstance = instance;

    HKEY base = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTarvelKey, 0, KEY_READ, &base) != ERROR_SUCCESS) {
        const INT_PTR result = RunDialog(IDD_WELCOME, WelcomeDlgProc);
        PostQuitMessage(0);
        return static_cast<int>(result);
    }
    RegCloseKey(base);

    // A missing key or value, or one that is not a number, counts as 0.
    DWORD uninstall = 0;
    ReadSettingNumber(settings::Uninstall, &uninstall);
    if (uninstall == 1) {
        // The exit code is the installer's answer together with `Uninstall`: 0 once the owner
        // chose (the password proven, or Cancel), 1 when the dialog was closed without either,
        // so that a close request alone never lets the removal through.
        if (RunDialog(IDD_UNINSTALL, UninstallDlgProc) != kUninstallAnswered) {
            std::exit(1);
        }
        EndApplication();
    }

    const INT_PTR result = RunDialog(IDD_MAIN, MainDlgProc);
    PostQuitMessage(0);
    return static_cast<int>(result);
}

// --- The main settings dialog (template 105) ---------------------------------------------------
// For now the page, its registrations of the event-trigger program, its header and its ways out:
// full screen, the menu bar, About, and Cancel or a close request ending the program with 0.

namespace {

// The system events that start the event-trigger program, with what a failed registration says.
struct EventRegistration {
    LONG event;
    LPCWSTR failure;
};
constexpr EventRegistration kEventRegistrations[] = {
    {NOTIFICATION_EVENT_SYNC_END, u"NOTIFICATION ERROR -- SYNC_END"},
    {NOTIFICATION_EVENT_NET_DISCONNECT, u"NOTIFICATION ERROR -- NET_DISCONNECT"},
    {NOTIFICATION_EVENT_DEVICE_CHANGE, u"NOTIFICATION ERROR -- DEVICE_CHANGE"},
    {NOTIFICATION_EVENT_RS232_DETECTED, u"NOTIFICATION ERROR -- RS232_DETECTED"},
    {NOTIFICATION_EVENT_WAKEUP, u"NOTIFICATION ERROR -- WAKEUP"},
};

// Made each time the dialog opens, so that the event-trigger program is started whenever a lock
// criterion may have occurred: on the five events, and when no cellular system is available any
// more.
void RegisterEventTrigger(HWND dialog) {
    for (const EventRegistration& r : kEventRegistrations) {
        if (!CeRunAppAtEvent(kEventTriggerProgram, r.event)) {
            MessageBoxW(dialog, r.failure, u"Warning", MB_OK);
        }
    }
    NOTIFICATIONCONDITION radio_off = {REG_CT_EQUAL, 0xFFFFFFFF, 0};
    RegistryNotifyApp(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCellularSystemAvailable,
                      kWirelessModeNotification, kEventTriggerProgram, nullptr, nullptr, 0, 0,
                      &radio_off);
}

}  // namespace

INT_PTR MainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kFullScreenPage, IDM_MAIN);
            RegisterEventTrigger(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_MAIN_AUTO_LOCK_LABEL), u"Auto Lock: ");
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case ID_ABOUT:
                    RunDialog(IDD_ABOUT, AboutDlgProc);
                    return TRUE;
                case IDCANCEL:
                    EndApplication();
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
