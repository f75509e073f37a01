// The program's entry and its start-up decision, and the main settings dialog.
//
// Which top-level dialog runs is decided from the registry alone: a device that was never set up
// (no Tarvel key) gets the welcome page whatever else is stored; a removal waiting for the owner's
// password (`Uninstall` 1) gets only the uninstall dialog; anything else gets the main dialog.
// The command line ("/register", "/unregister") is not looked at.
#include <cstdlib>
#include <iterator>

#include "configuration_sheet.h"
#include "dialog_helpers.h"
#include "lock_note.h"
#include "platform/notify.h"
#include "platform/registry.h"
#include "resource.h"
#include "contact_lookup.h"
#include "owner_details.h"
#include "platform/strings.h"
#include "shared/lock_request.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "tarvel.h"
#include "time_picker.h"

HINSTANCE ModuleInstance = nullptr;
DWORD PasswordVerified = 0;
DWORD OpenedFromMainDialog = 0;
DWORD PasswordStrength = 0;

// The main dialog's copies of settings (tarvel.h).
WCHAR CallOwnerBuffer[kTextReadLimitUnits] = u"yes";
WCHAR CODataBuffer[kTextReadLimitUnits] = u"None";
WCHAR CEDataBuffer[kTextReadLimitUnits] = u"911";
WCHAR ClockBuffer[kTextReadLimitUnits] = u"yes";
WCHAR HourBuffer[kTextReadLimitUnits] = u"09";
WCHAR MinuitBuffer[kTextReadLimitUnits] = u"00";
WCHAR AMPMBuffer[kTextReadLimitUnits] = u"PM";
WCHAR UnAssignBuffer[kTextReadLimitUnits] = u"no";

void ResetTarvelState() {
    PasswordVerified = 0;
    OpenedFromMainDialog = 0;
    PasswordStrength = 0;
    CallNumberTyped = 0;
    NoteCancelled = 0;
    CurrentPassword[0] = 0;
    const struct {
        WCHAR* buffer;
        LPCWSTR text;
    } defaults[] = {{CallOwnerBuffer, u"yes"}, {CODataBuffer, u"None"}, {CEDataBuffer, u"911"},
                    {ClockBuffer, u"yes"},     {HourBuffer, u"09"},     {MinuitBuffer, u"00"},
                    {AMPMBuffer, u"PM"},       {UnAssignBuffer, u"no"}};
    for (const auto& d : defaults) {
        lstrcpynW(d.buffer, d.text, kTextReadLimitUnits);
    }
    lstrcpynW(RLMLockFilterBuffer, u"TarvelSecurityForTreo", kFilterWordChars + 1);
    lstrcpynW(RLMNoteFilterBuffer, u"TarvelSecurityForTreo", kFilterWordChars + 1);
    RequestSyntaxRepaint = 0;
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
// The application's main loop: every control stores its value at once, protected controls ask
// for the password once per run (the password gate), and the menu leads to the immediate lock,
// the password pages, the configuration and the About box.

namespace {

// The owner's name as the dialog opens: 15 characters or more show as 11 and "...".
constexpr int kOwnerNameShownChars = 15;
constexpr int kOwnerNameCutChars = 11;

// The Auto Lock items, in their order, and the word each is stored as.
struct AutoLockItem {
    LPCWSTR shown;
    LPCWSTR stored;
};
constexpr AutoLockItem kAutoLockItems[] = {
    {u"Never", kAutoLockNever},
    {u"Screen on", kAutoLockPowerOff},
    {u"On Time:", kAutoLockOnTime},
};
constexpr int kOnTimeItem = 2;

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

LPCWSTR YesNo(bool yes) {
    return yes ? kYes : kNo;
}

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

// --- What the controls show --------------------------------------------------------------------

void ShowOwnerName(HWND dialog, bool cut) {
    WCHAR name[kTextReadLimitUnits] = {};
    ReadSettingText(settings::OwnerName, name);
    if (cut && TextLength(name) >= kOwnerNameShownChars) {
        lstrcpynW(name + kOwnerNameCutChars, u"...", 4);
    }
    SetDlgItemTextW(dialog, IDC_MAIN_OWNER_NAME, name);
}

void ShowLockTime(HWND dialog) {
    ReadSettingText(settings::Hour, HourBuffer);
    ReadSettingText(settings::Minuit, MinuitBuffer);
    ReadSettingText(settings::AMPM, AMPMBuffer);
    WCHAR time[kTextReadLimitUnits * 3 + 3] = {};
    StringCchPrintfW(time, sizeof(time) / sizeof(time[0]), u"%s:%s %s", HourBuffer, MinuitBuffer,
                     AMPMBuffer);
    SetDlgItemTextW(dialog, IDC_MAIN_TIME, time);
}

void ShowEmergencyNumber(HWND dialog) {
    ReadSettingText(settings::CEData, CEDataBuffer);
    ShowControl(dialog, IDC_MAIN_EMERGENCY_NUMBER, true);
    SetDlgItemTextW(dialog, IDC_MAIN_EMERGENCY_NUMBER, CEDataBuffer);
}

// The owner's chosen number from the contacts; 0 when it could not be resolved.
int LookUpSummary(HWND dialog) {
    int result = 0;
    if (OpenContactStore()) {
        result = LookUpOwnerContact(kLookupSummary, dialog);
    }
    CloseContactStore();
    return result;
}

void StoreClockChoice(HWND dialog) {
    WriteSettingText(settings::Clock, YesNo(IsControlChecked(dialog, IDC_MAIN_SHOW_CLOCK)));
    WriteSettingText(settings::LockNote, YesNo(IsControlChecked(dialog, IDC_MAIN_SHOW_MESSAGE)));
}

// --- Initialisation ----------------------------------------------------------------------------

void ReadSettingsIntoControls(HWND dialog) {
    HKEY settings_key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &settings_key) !=
        ERROR_SUCCESS) {
        MessageBoxW(nullptr, u"Improper Registry Settings", kOops, MB_OK | MB_ICONHAND);
        return;
    }
    RegCloseKey(settings_key);

    if (SettingIsYes(settings::ShowOwner)) {
        CheckControl(dialog, IDC_MAIN_SHOW_OWNER, true);
        ShowOwnerName(dialog, true);
    } else {
        ShowControl(dialog, IDC_MAIN_OWNER_BUTTON, false);
    }

    WCHAR auto_lock[kTextReadLimitUnits] = {};
    ReadSettingText(settings::AutoLock, auto_lock);
    for (int item = 0; item < static_cast<int>(std::size(kAutoLockItems)); ++item) {
        if (TextIs(auto_lock, kAutoLockItems[item].stored)) {
            SendDlgItemMessageW(dialog, IDC_MAIN_AUTO_LOCK, CB_SETCURSEL, item, 0);
            ShowControl(dialog, IDC_MAIN_TIME_BUTTON, item == kOnTimeItem);
            ShowControl(dialog, IDC_MAIN_TIME, item == kOnTimeItem);
            if (item == kOnTimeItem) {
                ShowLockTime(dialog);
            }
        }
    }

    ReadSettingText(settings::CallOwner, CallOwnerBuffer);
    ReadSettingText(settings::COData, CODataBuffer);
    if (TextIs(CallOwnerBuffer, kYes)) {
        CheckControl(dialog, IDC_MAIN_CALL_OWNER, true);
        if (LookUpSummary(dialog) == 0) {
            SetDlgItemTextW(dialog, IDC_MAIN_OWNER_NUMBER, CODataBuffer);
        }
    } else {
        ShowControl(dialog, IDC_MAIN_OWNER_NUMBER_BUTTON, false);
        ShowControl(dialog, IDC_MAIN_OWNER_NUMBER, false);
    }

    if (SettingIsYes(settings::CE)) {
        ReadSettingText(settings::CEData, CEDataBuffer);
        CheckControl(dialog, IDC_MAIN_CALL_EMERGENCY, true);
        SetDlgItemTextW(dialog, IDC_MAIN_EMERGENCY_NUMBER, CEDataBuffer);
    } else {
        ShowControl(dialog, IDC_MAIN_EMERGENCY_BUTTON, false);
        ShowControl(dialog, IDC_MAIN_EMERGENCY_NUMBER, false);
    }
}

void ReadClockChoice(HWND dialog) {
    ReadSettingText(settings::Clock, ClockBuffer);
    if (TextIs(ClockBuffer, kYes)) {
        CheckControl(dialog, IDC_MAIN_SHOW_CLOCK, true);
        ShowControl(dialog, IDC_MAIN_NOTE_BUTTON, false);
    } else {
        CheckControl(dialog, IDC_MAIN_SHOW_MESSAGE, true);
    }
}

void InitMainDialog(HWND dialog) {
    InitPage(dialog, kFullScreenPage, IDM_MAIN);
    RegisterEventTrigger(dialog);
    for (const AutoLockItem& item : kAutoLockItems) {
        SendDlgItemMessageW(dialog, IDC_MAIN_AUTO_LOCK, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(item.shown));
    }
    SendDlgItemMessageW(dialog, IDC_MAIN_AUTO_LOCK, CB_SETCURSEL, 0, 0);
    ReadSettingsIntoControls(dialog);
    ReadClockChoice(dialog);
}

// --- The password gate -------------------------------------------------------------------------

enum class Asker { ComboBox, CheckBox, Other };

// After a refusal: whether it was the password that was refused (a password is in force), not
// the missing protection.
bool UnAssignIsNo() {
    return TextIs(UnAssignBuffer, kNo);
}

// Whether the action may go ahead. With no password in force the combo box is refused silently,
// a check box's click is undone, and all but the combo box say why; otherwise the password is
// asked once per run.
bool PassGate(HWND dialog, Asker asker, int control) {
    ReadSettingText(settings::UnAssign, UnAssignBuffer);
    if (!TextIs(UnAssignBuffer, kNo)) {
        if (asker == Asker::ComboBox) {
            return false;
        }
        if (asker == Asker::CheckBox) {
            CheckControl(dialog, control, !IsControlChecked(dialog, control));
        }
        LockProtectionActive(dialog);  // says "System Lockout"
        return false;
    }
    if (PasswordVerified == 1) {
        return true;
    }
    RunDialog(IDD_VERIFY_PASSWORD, VerifyPasswordDlgProc, dialog);
    return PasswordVerified == 1;
}

// --- Control handlers --------------------------------------------------------------------------

void OnAutoLock(HWND dialog) {
    if (!PassGate(dialog, Asker::ComboBox, IDC_MAIN_AUTO_LOCK)) {
        return;  // the new selection stays displayed
    }
    const auto item =
        static_cast<int>(SendDlgItemMessageW(dialog, IDC_MAIN_AUTO_LOCK, CB_GETCURSEL, 0, 0));
    if (item < 0 || item >= static_cast<int>(std::size(kAutoLockItems))) {
        return;
    }
    ShowControl(dialog, IDC_MAIN_TIME_BUTTON, item == kOnTimeItem);
    ShowControl(dialog, IDC_MAIN_TIME, item == kOnTimeItem);
    WriteSettingText(settings::AutoLock, kAutoLockItems[item].stored);
    if (item == kOnTimeItem) {
        ShowLockTime(dialog);
    }
}

void OnShowClock(HWND dialog) {
    if (!PassGate(dialog, Asker::Other, IDC_MAIN_SHOW_CLOCK)) {
        if (UnAssignIsNo()) {
            CheckControl(dialog, IDC_MAIN_SHOW_CLOCK, false);
            CheckControl(dialog, IDC_MAIN_SHOW_MESSAGE, true);
            ShowControl(dialog, IDC_MAIN_NOTE_BUTTON, true);
        }
        return;
    }
    ShowControl(dialog, IDC_MAIN_NOTE_BUTTON, false);
    StoreClockChoice(dialog);
}

void OnShowMessage(HWND dialog) {
    if (!PassGate(dialog, Asker::Other, IDC_MAIN_SHOW_MESSAGE)) {
        if (UnAssignIsNo()) {
            CheckControl(dialog, IDC_MAIN_SHOW_MESSAGE, false);
            CheckControl(dialog, IDC_MAIN_SHOW_CLOCK, true);
            ShowControl(dialog, IDC_MAIN_NOTE_BUTTON, false);
        }
        return;
    }
    ShowControl(dialog, IDC_MAIN_NOTE_BUTTON, true);
    StoreClockChoice(dialog);
}

void OnShowOwner(HWND dialog) {
    if (!PassGate(dialog, Asker::CheckBox, IDC_MAIN_SHOW_OWNER)) {
        if (UnAssignIsNo()) {
            CheckControl(dialog, IDC_MAIN_SHOW_OWNER, true);
        }
        return;
    }
    const bool on = IsControlChecked(dialog, IDC_MAIN_SHOW_OWNER);
    ShowControl(dialog, IDC_MAIN_OWNER_BUTTON, on);
    ShowControl(dialog, IDC_MAIN_OWNER_NAME, on);
    WriteSettingText(settings::ShowOwner, YesNo(on));
    if (on) {
        ShowOwnerName(dialog, false);
    }
}

void OnCallEmergency(HWND dialog) {
    if (!PassGate(dialog, Asker::CheckBox, IDC_MAIN_CALL_EMERGENCY)) {
        if (UnAssignIsNo()) {
            CheckControl(dialog, IDC_MAIN_CALL_EMERGENCY, true);
        }
        return;
    }
    const bool on = IsControlChecked(dialog, IDC_MAIN_CALL_EMERGENCY);
    ShowControl(dialog, IDC_MAIN_EMERGENCY_BUTTON, on);
    ShowControl(dialog, IDC_MAIN_EMERGENCY_NUMBER, on);
    if (on) {
        ShowEmergencyNumber(dialog);
    }
    WriteSettingText(settings::CE, YesNo(on));
}

void OnCallOwner(HWND dialog) {
    if (!PassGate(dialog, Asker::CheckBox, IDC_MAIN_CALL_OWNER)) {
        if (UnAssignIsNo()) {
            CheckControl(dialog, IDC_MAIN_CALL_OWNER, true);
        }
        return;
    }
    const bool on = IsControlChecked(dialog, IDC_MAIN_CALL_OWNER);
    if (on) {
        SetDlgItemTextW(dialog, IDC_MAIN_OWNER_NUMBER, u"None");
        ShowControl(dialog, IDC_MAIN_OWNER_NUMBER, true);
        ShowControl(dialog, IDC_MAIN_OWNER_NUMBER_BUTTON, true);
        LookUpSummary(dialog);
        WriteSettingText(settings::CallOwner, kYes);
    } else {
        ShowControl(dialog, IDC_MAIN_OWNER_NUMBER, false);
        ShowControl(dialog, IDC_MAIN_OWNER_NUMBER_BUTTON, false);
        WriteSettingText(settings::CallOwner, kNo);
        WriteSettingText(settings::COData, u"None");
    }
}

// The "..." buttons: each runs its dialog after the gate and shows what it stored.
void OnMoreButton(HWND dialog, int button) {
    if (!PassGate(dialog, Asker::Other, button)) {
        return;
    }
    switch (button) {
        case IDC_MAIN_TIME_BUTTON:
            RunDialog(IDD_TIME_PICKER, TimePickerDlgProc, dialog);
            ShowLockTime(dialog);
            break;
        case IDC_MAIN_OWNER_BUTTON:
            RunDialog(IDD_OWNER_ID, OwnerIdDlgProc, dialog);
            ShowOwnerName(dialog, false);
            break;
        case IDC_MAIN_EMERGENCY_BUTTON:
            RunDialog(IDD_EMERGENCY_NUMBER, EmergencyNumberDlgProc, dialog);
            ShowEmergencyNumber(dialog);
            break;
        case IDC_MAIN_OWNER_NUMBER_BUTTON:
            RunDialog(IDD_OWNER_NUMBER, OwnerNumberDlgProc, dialog);
            if (LookUpSummary(dialog) == 0) {
                ReadSettingText(settings::COData, CODataBuffer);
                SetDlgItemTextW(dialog, IDC_MAIN_OWNER_NUMBER, CODataBuffer);
            }
            break;
        case IDC_MAIN_NOTE_BUTTON:
            // Left with Cancel, the dialog goes back to "Show Clock" on screen only: the stored
            // Clock and LockNote keep their texts.
            RunDialog(IDD_LOCK_NOTE, LockNoteDlgProc);
            if (NoteCancelled == 1) {
                CheckControl(dialog, IDC_MAIN_SHOW_CLOCK, true);
                CheckControl(dialog, IDC_MAIN_SHOW_MESSAGE, false);
                ShowControl(dialog, IDC_MAIN_NOTE_BUTTON, false);
            }
            break;
        default:
            break;
    }
}

// --- Menu commands -----------------------------------------------------------------------------

void OnLockNow(HWND dialog) {
    if (!LockProtectionActive(dialog)) {
        return;
    }
    RequestLock({kReasonLockNow, dialog, 0, kWarningCaption});
}

void OnSetPassword(HWND dialog) {
    ReadSettingText(settings::UnAssign, UnAssignBuffer);
    if (TextIs(UnAssignBuffer, kNo)) {
        PasswordVerified = 0;
        RunDialog(IDD_VERIFY_PASSWORD, VerifyPasswordDlgProc, dialog);
        if (PasswordVerified != 1) {
            return;
        }
    }
    OpenedFromMainDialog = 1;
    RunDialog(IDD_SET_PASSWORD, SetPasswordDlgProc);
}

void OnConfigure(HWND dialog) {
    if (!LockProtectionActive(dialog)) {
        return;
    }
    PasswordVerified = 0;
    RunDialog(IDD_VERIFY_PASSWORD, VerifyPasswordDlgProc, dialog);
    if (PasswordVerified == 1) {
        RunConfigurationSheet();
    }
}

bool OnCommand(HWND dialog, int command) {
    switch (command) {
        case IDC_MAIN_AUTO_LOCK:
            OnAutoLock(dialog);
            return true;
        case IDC_MAIN_SHOW_CLOCK:
            OnShowClock(dialog);
            return true;
        case IDC_MAIN_SHOW_MESSAGE:
            OnShowMessage(dialog);
            return true;
        case IDC_MAIN_SHOW_OWNER:
            OnShowOwner(dialog);
            return true;
        case IDC_MAIN_CALL_EMERGENCY:
            OnCallEmergency(dialog);
            return true;
        case IDC_MAIN_CALL_OWNER:
            OnCallOwner(dialog);
            return true;
        case IDC_MAIN_TIME_BUTTON:
        case IDC_MAIN_OWNER_BUTTON:
        case IDC_MAIN_EMERGENCY_BUTTON:
        case IDC_MAIN_OWNER_NUMBER_BUTTON:
        case IDC_MAIN_NOTE_BUTTON:
            OnMoreButton(dialog, command);
            return true;
        case ID_LOCK_NOW:
            OnLockNow(dialog);
            return true;
        case ID_SET_PASSWORD:
            OnSetPassword(dialog);
            return true;
        case ID_CONFIGURE:
            OnConfigure(dialog);
            return true;
        case ID_ABOUT:
            RunDialog(IDD_ABOUT, AboutDlgProc);
            return true;
        default:
            return false;
    }
}

}  // namespace

INT_PTR MainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitMainDialog(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_MAIN_AUTO_LOCK_LABEL), u"Auto Lock: ");
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            if (LOWORD(wparam) == IDCANCEL) {
                EndApplication();
            }
            if (LOWORD(wparam) == IDC_MAIN_AUTO_LOCK && HIWORD(wparam) != CBN_SELCHANGE) {
                return FALSE;
            }
            return OnCommand(dialog, LOWORD(wparam)) ? TRUE : FALSE;
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}
