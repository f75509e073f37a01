// The lock note editor (template 131) and the When Locked page (126) of the configuration sheet.
//
// The note is what the lock screen shows instead of the clock. The editor takes 120 typed
// characters but the store keeps 119 (240 bytes with the terminator), so OK reads no more than
// that; line breaks are part of the note. The main dialog reads NoteCancelled as soon as the
// editor returns, to fall back to "Show Clock" on screen.
//
// The When Locked page sets, for each kind of lock, whether incoming calls are refused while the
// device is locked that way (the inbound value) and whether the owner's number still comes through
// (the owner value, which means something only while the inbound value is 1). Each click stores
// at once; the page reads the values afresh whenever another kind is chosen.
#include "lock_note.h"

#include <iterator>

#include "dialog_helpers.h"
#include "platform/registry.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "sheet_page.h"
#include "tarvel.h"

DWORD NoteCancelled = 0;

namespace {

// --- Lock note editor --------------------------------------------------------------------------

constexpr WCHAR kNoteHeader[] = u"Lock Message:                                   ";  // 35
constexpr WCHAR kEmptyNote[] = u"Please enter the note!";
constexpr WCHAR kEmptyNoteCaption[] = u"Ooops...";
constexpr int kNoteTypedChars = 120;
constexpr int kNoteStoredChars = settings::LNData1.maxChars;

void InitLockNote(HWND dialog) {
    InitPage(dialog, kFullScreenPage, IDM_OK_CANCEL);
    WCHAR note[kTextReadLimitUnits] = {};
    ReadSettingText(settings::LNData1, note);
    // Text put in by the program is not held to the field's limit: a longer stored note is cut
    // here to what could have been typed.
    note[kNoteTypedChars] = 0;
    SetDlgItemTextW(dialog, IDC_NOTE_EDIT, note);
    SendDlgItemMessageW(dialog, IDC_NOTE_EDIT, EM_LIMITTEXT, kNoteTypedChars, 0);
}

void OnNoteOk(HWND dialog) {
    WCHAR note[kNoteStoredChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_NOTE_EDIT, note, kNoteStoredChars + 1);
    if (note[0] == 0) {
        MessageBoxW(dialog, kEmptyNote, kEmptyNoteCaption, MB_OK);
        return;
    }
    WriteSettingText(settings::LNData1, note);
    NoteCancelled = 0;
    EndDialog(dialog, IDOK);
}

// --- When Locked page --------------------------------------------------------------------------

// The kinds of lock in the order of the combo box, each with its inbound and owner values.
struct LockKind {
    LPCWSTR item;
    const SettingValue* inbound;
    const SettingValue* owner;
};
constexpr LockKind kLockKinds[] = {
    {u"Locally", &settings::whLocal, &settings::whoLocal},
    {u"Automatically", &settings::whAuto, &settings::whoAuto},
    {u"Remotely", &settings::whRemote, &settings::whoRemote},
    {u"By Network Outage", &settings::whNetwork, &settings::whoNetwork},
};
constexpr int kRemotely = 2;

// A missing value counts as 0.
DWORD ReadFlag(const SettingValue& value) {
    DWORD number = 0;
    ReadSettingNumber(value, &number);
    return number;
}

// The kind chosen in the combo box; null when none is.
const LockKind* SelectedKind(HWND page) {
    const LRESULT item = SendDlgItemMessageW(page, IDC_WHEN_KIND, CB_GETCURSEL, 0, 0);
    if (item < 0 || item >= static_cast<LRESULT>(std::size(kLockKinds))) {
        return nullptr;
    }
    return &kLockKinds[item];
}

void InitWhenLocked(HWND page) {
    InitSheetPage(page);
    for (const LockKind& kind : kLockKinds) {
        SendDlgItemMessageW(page, IDC_WHEN_KIND, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(kind.item));
    }
    SendDlgItemMessageW(page, IDC_WHEN_KIND, CB_SETCURSEL, 0, 0);
    // As the page opens the owner box shows checked only together with the inbound box.
    const DWORD inbound = ReadFlag(settings::whLocal);
    const DWORD owner = ReadFlag(settings::whoLocal);
    CheckControl(page, IDC_WHEN_BLOCK_CALLS, inbound != 0);
    CheckControl(page, IDC_WHEN_OWNER_CALLS, inbound != 0 && owner != 0);
}

// Another kind chosen: each box shows its own stored value.
void OnKindChosen(HWND page) {
    const LockKind* kind = SelectedKind(page);
    if (kind == nullptr) {
        return;
    }
    CheckControl(page, IDC_WHEN_BLOCK_CALLS, ReadFlag(*kind->inbound) != 0);
    CheckControl(page, IDC_WHEN_OWNER_CALLS, ReadFlag(*kind->owner) != 0);
}

// The owner's calls can only be let through while calls are refused at all.
void OnOwnerCallsClicked(HWND page) {
    const LockKind* kind = SelectedKind(page);
    if (kind == nullptr) {
        return;
    }
    if (!IsControlChecked(page, IDC_WHEN_OWNER_CALLS)) {
        WriteSettingNumber(*kind->owner, 0);
        return;
    }
    if (!IsControlChecked(page, IDC_WHEN_BLOCK_CALLS)) {
        CheckControl(page, IDC_WHEN_OWNER_CALLS, false);
        return;
    }
    WriteSettingNumber(*kind->owner, 1);
}

// A remote lock refuses and lets the owner through together; the other kinds leave the owner box
// to its own click, except that switching calls back on switches the owner's exception off.
void OnBlockCallsClicked(HWND page) {
    const LockKind* kind = SelectedKind(page);
    if (kind == nullptr) {
        return;
    }
    const bool blocked = IsControlChecked(page, IDC_WHEN_BLOCK_CALLS);
    if (kind == &kLockKinds[kRemotely]) {
        CheckControl(page, IDC_WHEN_OWNER_CALLS, blocked);
        WriteSettingNumber(*kind->inbound, blocked ? 1 : 0);
        WriteSettingNumber(*kind->owner, blocked ? 1 : 0);
        return;
    }
    if (blocked) {
        WriteSettingNumber(*kind->inbound, 1);
        return;
    }
    CheckControl(page, IDC_WHEN_OWNER_CALLS, false);
    WriteSettingNumber(*kind->inbound, 0);
    WriteSettingNumber(*kind->owner, 0);
}

bool OnWhenLockedCommand(HWND page, int command, int notification) {
    switch (command) {
        case IDC_WHEN_KIND:
            if (notification != CBN_SELCHANGE) {
                return false;
            }
            OnKindChosen(page);
            return true;
        case IDC_WHEN_BLOCK_CALLS:
        case IDC_WHEN_OWNER_CALLS:
            if (notification != BN_CLICKED) {
                return false;
            }
            if (command == IDC_WHEN_BLOCK_CALLS) {
                OnBlockCallsClicked(page);
            } else {
                OnOwnerCallsClicked(page);
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

INT_PTR LockNoteDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitLockNote(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_NOTE_HEADER), kNoteHeader);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case ID_OK:
                    OnNoteOk(dialog);
                    return TRUE;
                case ID_CANCEL:
                case IDCANCEL:
                    NoteCancelled = 1;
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

INT_PTR WhenLockedPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitWhenLocked(page);
            return TRUE;
        case WM_COMMAND:
            HideInputPanelButton(page);
            return OnWhenLockedCommand(page, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page, IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndDialog(page, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}
