// The Lost and Found dialog (template 139), opened from the Remote Lock Settings dialog: the
// details a remote lock presents to whoever finds the device, and the colour of that lock screen.
// Everything is stored on OK, whatever the dialog that opened it does afterwards.
#include <iterator>

#include "dialog_helpers.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "remote_lock.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kImproperPhone[] = u"Improper Phone Number!";

// In index order, which is also their alphabetical order: the sorted list keeps it, so the
// selected index is the colour index the lock screen paints with.
constexpr LPCWSTR kColorNames[] = {
    u"Baby Blue", u"Blue",  u"Green", u"Jade",   u"Lavender", u"Lime",
    u"Pea Green", u"Peach", u"Pink",  u"Purple", u"Teal",     u"Yellow",
};
// Stored when no colour is selected: no index of the list, so the lock screen keeps its own.
constexpr DWORD kNoColor = 0xFFFFFFFF;

// What each field takes: no more than its value keeps.
constexpr int kNameChars = settings::LFName.maxChars;
constexpr int kTagChars = settings::LFTagID.maxChars;
constexpr int kPhoneChars = settings::LFPhone.maxChars;
constexpr int kEmergencyChars = settings::LFCEData.maxChars;
// A phone number is empty or has at least this many digits.
constexpr int kPhoneMinChars = 10;
// The phone field is read with room for 29 characters.
constexpr int kPhoneReadUnits = 30;

// The values read on opening and edited on OK; the next opening reads them again.
WCHAR LFNameBuffer[kTextReadLimitUnits] = {};
WCHAR LFTagIDBuffer[kTextReadLimitUnits] = {};
WCHAR LFPhoneBuffer[kTextReadLimitUnits] = {};

// A missing value is shown as 0.
DWORD ReadNumber(const SettingValue& value) {
    DWORD number = 0;
    ReadSettingNumber(value, &number);
    return number;
}

// Reads a text into `buffer` (empty when it is missing), limits the edit to what the value keeps
// and shows the text cut to that.
void ShowText(HWND dialog, int control, const SettingValue& value, LPWSTR buffer, int chars) {
    buffer[0] = 0;
    ReadSettingText(value, buffer, kTextReadLimitUnits);
    buffer[chars] = 0;
    SendDlgItemMessageW(dialog, control, EM_LIMITTEXT, chars, 0);
    SetDlgItemTextW(dialog, control, buffer);
}

void ShowEmergencyNumber(HWND dialog, bool shown) {
    ShowControl(dialog, IDC_LF_EMERGENCY, shown);
    ShowControl(dialog, IDC_LF_EMERGENCY_UNDERLINE, shown);
}

void InitLostAndFound(HWND dialog) {
    InitPage(dialog, kFullScreenPage, IDM_OK_CANCEL);
    for (LPCWSTR name : kColorNames) {
        SendDlgItemMessageW(dialog, IDC_LF_COLOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    const DWORD color = ReadNumber(settings::Color);
    const DWORD color_on = ReadNumber(settings::ChkColor);
    const DWORD reward = ReadNumber(settings::Reward);
    const DWORD call_emergency = ReadNumber(settings::LFCE);

    // An index past the list selects nothing.
    SendDlgItemMessageW(dialog, IDC_LF_COLOR, CB_SETCURSEL, static_cast<WPARAM>(color), 0);
    ShowText(dialog, IDC_LF_PHONE, settings::LFPhone, LFPhoneBuffer, kPhoneChars);
    ShowText(dialog, IDC_LF_TAG, settings::LFTagID, LFTagIDBuffer, kTagChars);
    ShowText(dialog, IDC_LF_NAME, settings::LFName, LFNameBuffer, kNameChars);
    WCHAR emergency[kTextReadLimitUnits] = {};
    ShowText(dialog, IDC_LF_EMERGENCY, settings::LFCEData, emergency, kEmergencyChars);

    if (color_on != 0) {
        CheckDlgButton(dialog, IDC_LF_COLOR_CHECK, BST_CHECKED);
    } else {
        ShowControl(dialog, IDC_LF_COLOR, false);
    }
    if (call_emergency != 0) {
        CheckDlgButton(dialog, IDC_LF_CALL_EMERGENCY, BST_CHECKED);
    }
    ShowEmergencyNumber(dialog, call_emergency != 0);
    if (reward != 0) {
        CheckDlgButton(dialog, IDC_LF_REWARD, BST_CHECKED);
    }
}

// Every value, each flushed, in this order. The colour is stored even when the screen is not to
// be coloured, and the emergency number even when the call is not offered: switching either on
// again brings them back.
void OnOk(HWND dialog) {
    WCHAR phone[kPhoneReadUnits] = {};
    GetDlgItemTextW(dialog, IDC_LF_PHONE, phone, kPhoneReadUnits);
    const int phone_length = TextLength(phone);
    if (phone_length != 0 && phone_length < kPhoneMinChars) {
        MessageBoxW(nullptr, kImproperPhone, kOops, MB_OK | MB_ICONHAND);
        return;
    }
    const LRESULT selected = SendDlgItemMessageW(dialog, IDC_LF_COLOR, CB_GETCURSEL, 0, 0);
    const DWORD color = selected == CB_ERR ? kNoColor : static_cast<DWORD>(selected);
    lstrcpynW(LFPhoneBuffer, phone, kTextReadLimitUnits);
    GetDlgItemTextW(dialog, IDC_LF_NAME, LFNameBuffer, kNameChars + 1);
    GetDlgItemTextW(dialog, IDC_LF_TAG, LFTagIDBuffer, kTagChars + 1);
    WCHAR emergency[kEmergencyChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_LF_EMERGENCY, emergency, kEmergencyChars + 1);

    // Write failures are not reported: the dialog ends either way.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        SetNumberAndFlush(key, settings::Color.name, color);
        SetNumberAndFlush(key, settings::ChkColor.name,
                          IsControlChecked(dialog, IDC_LF_COLOR_CHECK));
        SetNumberAndFlush(key, settings::LFCE.name,
                          IsControlChecked(dialog, IDC_LF_CALL_EMERGENCY));
        SetNumberAndFlush(key, settings::Reward.name, IsControlChecked(dialog, IDC_LF_REWARD));
        SetTextAndFlush(key, settings::LFPhone.name, LFPhoneBuffer, settings::LFPhone.bytes);
        SetTextAndFlush(key, settings::LFName.name, LFNameBuffer, settings::LFName.bytes);
        SetTextAndFlush(key, settings::LFTagID.name, LFTagIDBuffer, settings::LFTagID.bytes);
        SetTextAndFlush(key, settings::LFCEData.name, emergency, settings::LFCEData.bytes);
        RegCloseKey(key);
    }
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR LostAndFoundDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitLostAndFound(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_LF_NAME_LABEL), u"Name:");
            DrawHeaderText(GetDlgItem(dialog, IDC_LF_TAG_LABEL), u"Tag ID:");
            DrawHeaderText(GetDlgItem(dialog, IDC_LF_PHONE_LABEL), u"Phone:");
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case IDC_LF_COLOR_CHECK:
                    ShowControl(dialog, IDC_LF_COLOR, IsControlChecked(dialog, IDC_LF_COLOR_CHECK));
                    return TRUE;
                case IDC_LF_CALL_EMERGENCY:
                    ShowEmergencyNumber(dialog, IsControlChecked(dialog, IDC_LF_CALL_EMERGENCY));
                    return TRUE;
                case ID_OK:
                    OnOk(dialog);
                    return TRUE;
                case ID_CANCEL:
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
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}
