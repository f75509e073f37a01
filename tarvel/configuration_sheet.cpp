// The configuration sheet (pages 115 and 126) and its Lock Criteria page, with the wireless-mode
// dialog (113) that page opens.
//
// The event-trigger program reads the six criteria whenever the platform starts it, so each click
// stores its own value at once and the sheet stores nothing when it closes: there is no Apply.
// Only the exact text "yes" switches a criterion on; the page keeps no state between clicks.
#include "configuration_sheet.h"

#include <iterator>

#include "dialog_helpers.h"
#include "lock_note.h"
#include "platform/prsht.h"
#include "platform/shell.h"
#include "remote_lock.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "sheet_page.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kSheetCaption[] = u"Configuration";
constexpr WCHAR kCriteriaHeader[] = u"Set Lock Criteria:                              ";  // 30
constexpr WCHAR kWirelessHeader[] = u"Wireless Mode Off:                              ";  // 30

// A criterion: its check box, its value and the "..." button that is shown only while the box is
// checked (0 for none). In the order the page reads them as it opens.
struct Criterion {
    int box;
    const SettingValue* value;
    int more_button;
};
constexpr Criterion kCriteria[] = {
    {IDC_CRITERIA_SYSTEM_RESET, &settings::ASR, 0},
    {IDC_CRITERIA_SD_CARD, &settings::SDCR, 0},
    {IDC_CRITERIA_ACTIVE_SYNC, &settings::ODS, 0},
    {IDC_CRITERIA_NET_DISCONNECT, &settings::BNO, 0},
    {IDC_CRITERIA_WIRELESS_OFF, &settings::WMO, IDC_CRITERIA_WIRELESS_BUTTON},
    {IDC_CRITERIA_REMOTE_LOCK, &settings::RemoteLock, IDC_CRITERIA_REMOTE_BUTTON},
};

const Criterion* FindCriterion(int box) {
    for (const Criterion& c : kCriteria) {
        if (c.box == box) {
            return &c;
        }
    }
    return nullptr;
}

void InitLockCriteria(HWND page) {
    InitSheetPage(page);
    // A value that cannot be read (or a missing key) leaves its box unchecked.
    for (const Criterion& c : kCriteria) {
        const bool on = SettingIsYes(*c.value) != FALSE;
        CheckDlgButton(page, c.box, on ? BST_CHECKED : BST_UNCHECKED);
        if (c.more_button != 0 && !on) {
            ShowWindow(GetDlgItem(page, c.more_button), SW_HIDE);
        }
    }
}

// A click on a criterion's box: its "..." button follows the box and its value alone is stored.
// A write that fails is not reported; the box keeps its new state.
void OnCriterionClicked(HWND page, const Criterion& c) {
    HideInputPanelButton(page);
    const bool on = IsDlgButtonChecked(page, c.box) == BST_CHECKED;
    if (c.more_button != 0) {
        ShowWindow(GetDlgItem(page, c.more_button), on ? SW_SHOW : SW_HIDE);
    }
    WriteSettingText(*c.value, on ? kYes : kNo);
}

bool OnLockCriteriaCommand(HWND page, int command, int notification) {
    if (notification != BN_CLICKED) {
        return false;
    }
    if (const Criterion* c = FindCriterion(command); c != nullptr) {
        OnCriterionClicked(page, *c);
        return true;
    }
    switch (command) {
        case IDC_CRITERIA_WIRELESS_BUTTON:
            RunDialog(IDD_WIRELESS_MODE, WirelessModeDlgProc, page);
            return true;
        case IDC_CRITERIA_REMOTE_BUTTON:
            RunDialog(IDD_REMOTE_LOCK, RemoteLockDlgProc, page);
            return true;
        default:
            return false;
    }
}

}  // namespace

void InitSheetPage(HWND page) {
    SHINITDLGINFO init = {};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = page;
    init.dwFlags = SHIDIF_SIPDOWN;
    SHInitDialog(&init);

    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = page;
    bar.dwFlags = SHCMBF_EMPTYBAR | SHCMBF_HIDESIPBUTTON;
    bar.hInstRes = ModuleInstance;
    SHCreateMenuBar(&bar);
}

int ConfigurationSheetCallback(HWND, UINT message, LPARAM) {
    return message == PSCB_GETVERSION ? kConfigurationSheetVersion : 0;
}

INT_PTR RunConfigurationSheet() {
    struct PageEntry {
        int template_id;
        DLGPROC proc;
    };
    constexpr PageEntry kPages[] = {
        {IDD_LOCK_CRITERIA, LockCriteriaPageProc},
        {IDD_WHEN_LOCKED, WhenLockedPageProc},
    };
    PROPSHEETPAGEW pages[std::size(kPages)] = {};
    for (std::size_t i = 0; i < std::size(kPages); ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].hInstance = ModuleInstance;
        pages[i].pszTemplate = MAKEINTRESOURCEW(kPages[i].template_id);
        pages[i].pfnDlgProc = kPages[i].proc;
    }

    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_MAXIMIZE;
    header.hwndParent = nullptr;
    header.hInstance = ModuleInstance;
    header.pszCaption = kSheetCaption;
    header.nPages = static_cast<UINT>(std::size(pages));
    header.nStartPage = 0;
    header.ppsp = pages;
    header.pfnCallback = ConfigurationSheetCallback;
    return PropertySheetW(&header);
}

INT_PTR LockCriteriaPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitLockCriteria(page);
            return TRUE;
        case WM_COMMAND:
            return OnLockCriteriaCommand(page, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
        case WM_PAINT:
            HideInputPanelButton(page);
            DrawHeaderText(GetDlgItem(page, IDC_CRITERIA_HEADER), kCriteriaHeader);
            return FALSE;
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}

// "Secure on Screen Off" is shown for the owner to see; nothing reads or stores its state.
INT_PTR WirelessModeDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kFullScreenPage, IDM_OK_CANCEL);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_WIRELESS_HEADER), kWirelessHeader);
            return FALSE;
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, dialog, IDD_WELCOME);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case ID_OK:
                    EndDialog(dialog, IDOK);
                    return TRUE;
                case ID_CANCEL:
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}
