// The auto-lock time picker (template 127): the owner picks the daily time of the "On Time" lock.
//
// The dialog opens on the current time, not on the stored one. OK arms the event-trigger program
// for the next occurrence of the chosen time (later today, else the next calendar day) and stores
// the time as typed, for the main dialog's label only; the program, once started, arms the days
// after that itself. The platform keeps one time per program, so a new time replaces the earlier
// one and nothing here has to take it away.
#include "time_picker.h"

#include "dialog_helpers.h"
#include "platform/notify.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/time.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kOutOfRange[] = u"Please enter an hour from 1 to 12 and a minute from 0 to 59!";
constexpr WCHAR kAm[] = u"AM";
constexpr WCHAR kPm[] = u"PM";

// Each field takes two digits and is read into room for them and the terminator.
constexpr int kFieldChars = 2;
constexpr int kFieldReadUnits = kFieldChars + 1;

int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12) {
        return 31;
    }
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Moves `time` to the same time of the next calendar day, over the end of the month and year.
void AdvanceOneDay(SYSTEMTIME& time) {
    time.wDayOfWeek = static_cast<WORD>((time.wDayOfWeek + 1) % 7);
    if (time.wDay < DaysInMonth(time.wYear, time.wMonth)) {
        ++time.wDay;
        return;
    }
    time.wDay = 1;
    if (time.wMonth < 12) {
        ++time.wMonth;
        return;
    }
    time.wMonth = 1;
    ++time.wYear;
}

void ShowTwoDigits(HWND dialog, int control, int number) {
    WCHAR text[kFieldReadUnits] = {};
    StringCchPrintfW(text, kFieldReadUnits, u"%02d", number);
    SetDlgItemTextW(dialog, control, text);
    SendDlgItemMessageW(dialog, control, EM_LIMITTEXT, kFieldChars, 0);
}

void ShowCurrentTime(HWND dialog) {
    // A value that cannot be read leaves the copy as it was.
    ReadSettingText(settings::Hour, HourBuffer);
    ReadSettingText(settings::Minuit, MinuitBuffer);
    ReadSettingText(settings::AMPM, AMPMBuffer);

    SYSTEMTIME now = {};
    GetLocalTime(&now);
    SendDlgItemMessageW(dialog, IDC_TIME_AMPM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAm));
    SendDlgItemMessageW(dialog, IDC_TIME_AMPM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPm));
    // Midnight's hour is 12 AM and noon's is 12 PM.
    const bool afternoon = now.wHour >= 12;
    const int hour = now.wHour % 12 == 0 ? 12 : now.wHour % 12;
    SendDlgItemMessageW(dialog, IDC_TIME_AMPM, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(afternoon ? kPm : kAm));
    ShowTwoDigits(dialog, IDC_TIME_HOUR, hour);
    ShowTwoDigits(dialog, IDC_TIME_MINUTE, now.wMinute);
}

// The half of the day chosen; with nothing chosen it is the afternoon, which the stored text
// then says too, so that the label never shows a time other than the one armed.
void ReadHalfOfDay(HWND dialog, WCHAR (&half)[kFieldReadUnits]) {
    lstrcpynW(half, kPm, kFieldReadUnits);
    const LRESULT selected = SendDlgItemMessageW(dialog, IDC_TIME_AMPM, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR ||
        SendDlgItemMessageW(dialog, IDC_TIME_AMPM, CB_GETLBTEXTLEN, selected, 0) != kFieldChars) {
        return;
    }
    SendDlgItemMessageW(dialog, IDC_TIME_AMPM, CB_GETLBTEXT, selected,
                        reinterpret_cast<LPARAM>(half));
}

// Hour, Minuit and AMPM from their copies, each flushed; nothing when the Settings key cannot be
// opened for writing.
void StoreTime() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        return;
    }
    SetTextAndFlush(key, settings::Hour.name, HourBuffer, settings::Hour.bytes);
    SetTextAndFlush(key, settings::Minuit.name, MinuitBuffer, settings::Minuit.bytes);
    SetTextAndFlush(key, settings::AMPM.name, AMPMBuffer, settings::AMPM.bytes);
    RegCloseKey(key);
}

void OnOk(HWND dialog) {
    WCHAR half[kFieldReadUnits] = {};
    WCHAR hour_text[kFieldReadUnits] = {};
    WCHAR minute_text[kFieldReadUnits] = {};
    ReadHalfOfDay(dialog, half);
    GetDlgItemTextW(dialog, IDC_TIME_HOUR, hour_text, kFieldReadUnits);
    GetDlgItemTextW(dialog, IDC_TIME_MINUTE, minute_text, kFieldReadUnits);
    const long hour = ParseNumber(hour_text, 10);
    const long minute = ParseNumber(minute_text, 10);
    // A time that does not exist would arm a lock that never comes while the label showed it.
    if (hour < 1 || hour > 12 || minute < 0 || minute > 59) {
        MessageBoxW(dialog, kOutOfRange, kOops, MB_OK | MB_ICONHAND);
        return;
    }
    const bool afternoon = lstrcmpW(half, kAm) != 0;

    // One reading of the clock gives both the date and the moment compared with, so that a
    // midnight in between cannot arm a time that has just passed.
    SYSTEMTIME target = {};
    GetLocalTime(&target);
    const WORD now_hour = target.wHour;
    const WORD now_minute = target.wMinute;
    target.wHour = static_cast<WORD>(hour % 12 + (afternoon ? 12 : 0));
    target.wMinute = static_cast<WORD>(minute);
    target.wSecond = 0;
    target.wMilliseconds = 0;
    const bool later_today =
        target.wHour > now_hour || (target.wHour == now_hour && target.wMinute > now_minute);
    if (!later_today) {
        AdvanceOneDay(target);
    }
    CeRunAppAtTime(kEventTriggerProgram, &target);

    lstrcpynW(HourBuffer, hour_text, kTextReadLimitUnits);
    lstrcpynW(MinuitBuffer, minute_text, kTextReadLimitUnits);
    lstrcpynW(AMPMBuffer, half, kTextReadLimitUnits);
    StoreTime();
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR TimePickerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kPopupBelowInputPanel, IDM_OK_CANCEL);
            ShowCurrentTime(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            FocusIfInFront(dialog, IDC_TIME_AMPM);
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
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
            EndApplication();
        default:
            return FALSE;
    }
}
