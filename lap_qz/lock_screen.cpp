// The lock screen (dialog 103): full screen and modal for as long as the device is locked. It
// ends only through the right password.
//
// It keeps itself in front of everything: every message it handles (but the colour queries)
// brings it forward again, so that no other program's window can cover it while it waits.
#include "lap_qz.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/lock_request.h"

namespace {

constexpr WCHAR kAttemptsCaption[] = u"Tarvel Zadedodu";
constexpr WCHAR kAttemptsText[] = u"Unlock Attempts: ";

// Where the stylus finds the padlock, the failed-attempts icon and the information icon, in
// pixels of the dialog.
struct TapZone {
    int left, top, right, bottom;  // inclusive
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr TapZone kPadlockZone = {6, 161, 23, 176};
constexpr TapZone kAttemptsZone = {196, 6, 212, 25};
constexpr TapZone kInfoZone = {219, 6, 231, 25};

// Where the buttons and the date line move to, in pixels of the dialog.
constexpr RECT kLoneCallButton = {8, 77, 0, 0};  // left, top
constexpr int kLoneEmergencyWidth = 98;
constexpr int kLone911Width = 59;
constexpr int kLoneButtonHeight = 23;
constexpr RECT kPmDateLine = {100, 134, 125, 18};  // left, top, width, height

constexpr UINT kClockPeriodMs = 60000;

// The lost-and-found background colours, by `Color`.
constexpr COLORREF kLostAndFoundColors[] = {
    RGB(128, 192, 255), RGB(128, 255, 255), RGB(128, 255, 128), RGB(128, 255, 192),
    RGB(192, 128, 192), RGB(192, 255, 128), RGB(192, 192, 128), RGB(255, 192, 128),
    RGB(255, 128, 192), RGB(192, 128, 255), RGB(128, 192, 192), RGB(255, 255, 0),
};
constexpr DWORD kColorCount = sizeof(kLostAndFoundColors) / sizeof(kLostAndFoundColors[0]);

// One brush per colour, made on first use and kept for as long as the library is loaded.
HBRUSH ColorBrushes[kColorCount] = {};
// The name line's bold font, made once.
HFONT NameFont = nullptr;
// The note area shows the remote note of this lock; the clock never takes its place.
bool RemoteNoteShown = false;

bool Is(LPCWSTR text, LPCWSTR expected) {
    return lstrcmpW(text, expected) == 0;
}

void Show(HWND dialog, int control, bool show) {
    ShowWindow(GetDlgItem(dialog, control), show ? SW_SHOW : SW_HIDE);
}

// The pictures the screen swaps; it frees each one it takes out, the last ones as it closes.
constexpr int kSwappedPictures[] = {IDC_PADLOCK, IDC_INFO_ICON};

// Puts a bitmap into a picture static. What STM_SETIMAGE hands back (the template's picture or
// one put in before) is no longer the control's but ours to free.
void PutImage(HWND dialog, int control, HBITMAP image) {
    auto previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
        dialog, control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (previous != nullptr && previous != image) {
        DeleteObject(previous);
    }
}

void SetImage(HWND dialog, int control, int bitmap) {
    PutImage(dialog, control, LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(bitmap)));
}

void FreeImages(HWND dialog) {
    for (int control : kSwappedPictures) {
        PutImage(dialog, control, nullptr);
    }
}

HFONT MakeFont(LPCWSTR face, LONG height, LONG weight) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    if (face != nullptr) {
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    }
    return CreateFontIndirectW(&lf);
}

void BringToFront(HWND dialog) {
    // While a message box of its own is up the dialog is disabled; the box belongs in front of
    // it, and raising the dialog over it would hide the only thing that can be answered.
    if (!IsWindowEnabled(dialog)) {
        return;
    }
    SetForegroundWindow(dialog);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    BringWindowToTop(dialog);
    SetActiveWindow(dialog);
}

// The brush of the lost-and-found colour, or null when no colour is in use.
HBRUSH ColorBrush() {
    if (!LostAndFoundFlag || ColorEnabled == 0 || ColorIndex >= kColorCount) {
        return nullptr;
    }
    if (ColorBrushes[ColorIndex] == nullptr) {
        ColorBrushes[ColorIndex] = CreateSolidBrush(kLostAndFoundColors[ColorIndex]);
    }
    return ColorBrushes[ColorIndex];
}

// --- The clock ---------------------------------------------------------------------------------

void DrawClock(HWND dialog) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    WCHAR dateLine[kLockTimeChars + 1] = {};
    FormatDateLine(now, dateLine, kLockTimeChars + 1);  // sets PmFlag
    int hour = now.wHour % 24;
    hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    HWND date = GetDlgItem(dialog, IDC_CLOCK_DATE);
    if (PmFlag) {
        MoveWindow(date, kPmDateLine.left, kPmDateLine.top, kPmDateLine.right, kPmDateLine.bottom,
                   TRUE);
        InvalidateRect(date, nullptr, TRUE);
    }
    WCHAR time[8] = {};
    StringCchPrintfW(time, 8, u"%02d:%02d", hour, now.wMinute % 60);

    Show(dialog, IDC_NOTE, false);
    Show(dialog, IDC_LOCK_INFO, false);
    Show(dialog, IDC_CLOCK_TIME, true);
    Show(dialog, IDC_CLOCK_DATE, true);
    SetWindowTextW(date, dateLine);

    HWND clock = GetDlgItem(dialog, IDC_CLOCK_TIME);
    InvalidateRect(clock, nullptr, TRUE);
    PAINTSTRUCT ps = {};
    HDC dc = BeginPaint(clock, &ps);
    if (dc != nullptr) {
        SaveDC(dc);
        SelectObject(dc, ClockFont);
        SetTextColor(dc, RGB(0, 0, 0));
        if (ColorBrush() != nullptr) {
            SetBkColor(dc, kLostAndFoundColors[ColorIndex]);
        }
        RECT area = {};
        GetClientRect(clock, &area);
        DrawTextW(dc, time, -1, &area, DT_WORDBREAK | DT_NOPREFIX);
        RestoreDC(dc, -1);
        EndPaint(clock, &ps);
    }
    UpdateWindow(clock);
}

bool ClockInUse() {
    if (RemoteNoteShown) {
        return false;
    }
    WCHAR clock[kTextReadLimitUnits] = {};
    WCHAR lockNote[kTextReadLimitUnits] = {};
    ReadSettingText(settings::Clock, clock);
    ReadSettingText(settings::LockNote, lockNote);
    return IsYesFlag(clock) || IsNoFlag(lockNote);
}

void StartClock(HWND dialog) {
    SetTimer(dialog, kClockTimerId, kClockPeriodMs, nullptr);
    ClockShown = 1;
    DrawClock(dialog);
}

// --- Opening -----------------------------------------------------------------------------------

void LostAndFoundLayout(HWND dialog, bool showOwner, LPCWSTR ownerName) {
    DWORD reward = 0;
    DWORD callEmergency = 0;
    ReadSettingNumber(settings::Reward, &reward);
    ReadSettingNumber(settings::LFCE, &callEmergency);
    ReadSettingCopy(settings::LFPhone, LFPhoneCopy);
    ReadSettingCopy(settings::LFTagID, LFTagIDCopy);
    ReadSettingCopy(settings::LFName, LFNameCopy);
    ReadSettingCopy(settings::LFCEData, LFCEDataCopy);

    SetDlgItemTextW(dialog, IDC_HEADING,
                    reward != 0 ? u"Reward for Return." : u"This device is secured.");
    if (LFNameCopy[0] != 0) {
        SetDlgItemTextW(dialog, IDC_NAME_LINE, LFNameCopy);
    } else if (showOwner) {
        SetDlgItemTextW(dialog, IDC_NAME_LINE, ownerName);
    }
    if (LFTagIDCopy[0] != 0) {
        SetDlgItemTextW(dialog, IDC_CONTACT_LINE, LFTagIDCopy);
    } else if (showOwner) {
        SetDlgItemTextW(dialog, IDC_CONTACT_LINE, OwnerEmailCopy);
    }
    Show(dialog, IDC_CALL_OWNER, false);
    Show(dialog, IDC_CALL_EMERGENCY, false);
    if (LFPhoneCopy[0] == 0) {
        Show(dialog, IDC_CALL_RETURN, false);
        MoveWindow(GetDlgItem(dialog, IDC_CALL_911), kLoneCallButton.left, kLoneCallButton.top,
                   kLone911Width, kLoneButtonHeight, TRUE);
    }
    if (LFCEDataCopy[0] == 0 || callEmergency == 0) {
        Show(dialog, IDC_CALL_911, false);
    }
}

void NormalLayout(HWND dialog, bool showOwner, LPCWSTR ownerName) {
    WCHAR callOwner[kTextReadLimitUnits] = {};
    WCHAR callEmergency[kTextReadLimitUnits] = {};
    ReadSettingText(settings::CallOwner, callOwner);
    ReadSettingText(settings::CE, callEmergency);
    ReadSettingCopy(settings::COData, CODataCopy);
    ReadSettingCopy(settings::CEData, CEDataCopy);

    if (showOwner) {
        SetDlgItemTextW(dialog, IDC_HEADING, u"This device belongs to:");
        SetDlgItemTextW(dialog, IDC_NAME_LINE, ownerName);
        SetDlgItemTextW(dialog, IDC_CONTACT_LINE, OwnerEmailCopy);
    }
    if (IsNoFlag(callOwner) || CODataCopy[0] == 0 || Is(CODataCopy, u"None")) {
        Show(dialog, IDC_CALL_OWNER, false);
        MoveWindow(GetDlgItem(dialog, IDC_CALL_EMERGENCY), kLoneCallButton.left,
                   kLoneCallButton.top, kLoneEmergencyWidth, kLoneButtonHeight, TRUE);
    }
    if (IsNoFlag(callEmergency)) {
        Show(dialog, IDC_CALL_EMERGENCY, false);
    }
    Show(dialog, IDC_CALL_RETURN, false);
    Show(dialog, IDC_CALL_911, false);
}

void ShowMasking(HWND dialog, bool masked) {
    SetImage(dialog, IDC_PADLOCK, masked ? IDB_PADLOCK_CLOSED : IDB_PADLOCK_OPEN);
    SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_SETPASSWORDCHAR, masked ? u'*' : 0, 0);
    PasswordMasked = masked ? 1 : 0;
}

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

    // Each lock starts from the screen's own state: the information view closed, no clock yet.
    InfoShown = 0;
    ClockShown = 0;

    WCHAR showOwner[kTextReadLimitUnits] = {};
    WCHAR ownerName[kTextReadLimitUnits] = {};
    WCHAR lockImage[kTextReadLimitUnits] = {};
    ReadSettingText(settings::ShowOwner, showOwner);
    ReadSettingText(settings::OwnerName, ownerName);
    ReadSettingText(settings::LockImage, lockImage);
    ReadSettingCopy(settings::OwnerEmail, OwnerEmailCopy);
    ColorIndex = 0;
    ColorEnabled = 0;
    if (LostAndFoundFlag) {
        ReadSettingNumber(settings::Color, &ColorIndex);
        ReadSettingNumber(settings::ChkColor, &ColorEnabled);
        LostAndFoundLayout(dialog, IsYesFlag(showOwner), ownerName);
    } else {
        NormalLayout(dialog, IsYesFlag(showOwner), ownerName);
    }

    // The note area: a remote note wins; a local note only while the clock is off (the first
    // paint decides).
    ReadSettingCopy(settings::RLMNoteData1, NoteCopy);
    RemoteNoteShown = NoteCopy[0] != 0;
    if (!RemoteNoteShown && SettingIsYes(settings::LockNote)) {
        ReadSettingCopy(settings::LNData1, NoteCopy);
    }
    if (RemoteNoteShown || SettingIsYes(settings::LockNote)) {
        SetDlgItemTextW(dialog, IDC_NOTE, NoteCopy);
        Show(dialog, IDC_CLOCK_TIME, false);
        Show(dialog, IDC_CLOCK_DATE, false);
        Show(dialog, IDC_LOCK_INFO, false);
    }

    ShowMasking(dialog, IsYesFlag(lockImage));

    if (LostAndFoundFlag) {
        Show(dialog, IDC_INFO_ICON, false);
        Show(dialog, IDC_ATTEMPTS_ICON, false);
    }

    // Call screening needs the owner's numbers before the first call comes in.
    DialAfterLookup = 0;
    LookUpOwnerNumber();
    BringToFront(dialog);
    return FALSE;  // the paint handler puts the focus in the password field
}

// --- Paint, taps and commands ------------------------------------------------------------------

void OnPaint(HWND dialog) {
    SHFullScreen(dialog, SHFS_HIDESTARTICON);
    if (NameFont == nullptr) {
        NameFont = MakeFont(u"Tahoma", 14, 600);
    }
    if (ClockFont == nullptr) {
        ClockFont = MakeFont(nullptr, 26, 480);
    }
    SendDlgItemMessageW(dialog, IDC_NAME_LINE, WM_SETFONT, reinterpret_cast<WPARAM>(NameFont),
                        FALSE);
    SendDlgItemMessageW(dialog, IDC_CLOCK_TIME, WM_SETFONT, reinterpret_cast<WPARAM>(ClockFont),
                        FALSE);
    if (!InfoShown && ClockInUse()) {
        StartClock(dialog);
    }
    BringToFront(dialog);
    SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
}

void ToggleMasking(HWND dialog) {
    // As many characters as the password entry takes, so that a long password survives.
    WCHAR typed[kPasswordEntryMaxChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_PASSWORD, typed, kPasswordEntryMaxChars + 1);
    SetDlgItemTextW(dialog, IDC_PASSWORD, u"");
    const bool masked = !PasswordMasked;
    ShowMasking(dialog, masked);
    SetDlgItemTextW(dialog, IDC_PASSWORD, typed);
    WriteSettingText(settings::LockImage, masked ? kYes : kNo);
}

void ToggleInformation(HWND dialog) {
    if (!InfoShown) {
        SetImage(dialog, IDC_INFO_ICON, IDB_INFO_PRESSED);
        InfoShown = 1;
        WCHAR lockType[kLockReasonUnits] = {};
        ReadSettingText(settings::LockType, lockType);
        ReadSettingCopy(settings::LockTime, LockTimeCopy);
        Show(dialog, IDC_NOTE, false);
        Show(dialog, IDC_CLOCK_TIME, false);
        Show(dialog, IDC_CLOCK_DATE, false);
        WCHAR info[kLockTimeChars + kLockReasonUnits + 1] = {};
        StringCchPrintfW(info, sizeof(info) / sizeof(info[0]), u"%s%s", LockTimeCopy, lockType);
        SetDlgItemTextW(dialog, IDC_LOCK_INFO, info);
        Show(dialog, IDC_LOCK_INFO, true);
        UpdateWindow(GetDlgItem(dialog, IDC_LOCK_INFO));
        UpdateWindow(dialog);
        return;
    }
    SetImage(dialog, IDC_INFO_ICON, IDB_INFO);
    InfoShown = 0;
    Show(dialog, IDC_LOCK_INFO, false);
    if (ClockShown) {
        DrawClock(dialog);
    } else {
        Show(dialog, IDC_NOTE, true);
    }
}

void OnTap(HWND dialog, int x, int y) {
    if (kPadlockZone.Holds(x, y)) {
        ToggleMasking(dialog);
    } else if (!LostAndFoundFlag && kAttemptsZone.Holds(x, y)) {
        WCHAR text[sizeof(kAttemptsText) / sizeof(WCHAR) + kFailedAttemptsTextChars] = {};
        StringCchPrintfW(text, sizeof(text) / sizeof(text[0]), u"%s%s", kAttemptsText,
                         FailedAttemptsText);
        MessageBoxW(dialog, text, kAttemptsCaption, MB_OK | MB_ICONINFORMATION);
    } else if (!LostAndFoundFlag && kInfoZone.Holds(x, y)) {
        ToggleInformation(dialog);
    }
}

BOOL OnCommand(HWND dialog, WORD command) {
    BringToFront(dialog);
    switch (command) {
        case IDOK:  // the title bar's done button: the lock screen cannot be dismissed
            return TRUE;
        case IDC_CALL_OWNER:
            CallOwner();
            return TRUE;
        case IDC_CALL_EMERGENCY:
            DialNumber(CEDataCopy);
            return TRUE;
        case IDC_CALL_RETURN:
            DialNumber(LFPhoneCopy);
            return TRUE;
        case IDC_CALL_911:
            DialNumber(LFCEDataCopy);
            return TRUE;
        case IDM_OK:
            EnterPassword(dialog);
            return TRUE;
        case IDM_TOGGLE:
            ToggleMasking(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}

// The answer to a colour query: the lost-and-found colour, or null for the default colours.
INT_PTR OnColorQuery(UINT message, HDC dc) {
    if (!LostAndFoundFlag) {
        return 0;
    }
    if (message == WM_CTLCOLORSTATIC) {
        HBRUSH brush = ColorBrush();
        if (brush != nullptr) {
            SetBkColor(dc, kLostAndFoundColors[ColorIndex]);
        }
        return reinterpret_cast<INT_PTR>(brush);
    }
    // The setting may have changed since the screen opened.
    ReadSettingNumber(settings::Color, &ColorIndex);
    ReadSettingNumber(settings::ChkColor, &ColorEnabled);
    return reinterpret_cast<INT_PTR>(ColorBrush());
}

}  // namespace

INT_PTR LockScreenDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_DESTROY:
            FreeImages(dialog);
            return FALSE;
        case WM_PAINT:
            OnPaint(dialog);
            return FALSE;  // the dialog's own painting is the default one
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
            return OnColorQuery(message, reinterpret_cast<HDC>(wparam));
        case WM_LBUTTONDOWN:
            OnTap(dialog, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
            BringToFront(dialog);
            return TRUE;
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wparam));
        case WM_TIMER:
            if (wparam != kClockTimerId) {
                return FALSE;
            }
            if (!InfoShown) {
                DrawClock(dialog);
            }
            UpdateWindow(dialog);
            BringToFront(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}
