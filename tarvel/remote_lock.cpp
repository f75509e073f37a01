// Remote lock configuration: the Remote Lock Settings dialog (template 114), which chooses the
// forms of SMS the SMS component accepts and switches the lost-and-found details on, and the
// remote request filter dialog (122), which sets the word that marks a cleartext request as ours,
// one request type per OK. Each dialog stores its own values on its own OK, so a filter word saved
// stays saved when the settings dialog is cancelled afterwards.
#include "remote_lock.h"

#include "dialog_helpers.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

WCHAR RLMLockFilterBuffer[kFilterWordChars + 1] = u"TarvelSecurityForTreo";
WCHAR RLMNoteFilterBuffer[kFilterWordChars + 1] = u"TarvelSecurityForTreo";
DWORD RequestSyntaxRepaint = 0;

namespace {

// --- Remote Lock Settings ----------------------------------------------------------------------

// The heading is drawn over an empty static; the blanks cover the width of the line.
constexpr WCHAR kRemoteLockHeader[] = u"Remote Lock:                                    ";

// The items of the forms box, in their order, and the word each is stored as.
constexpr LPCWSTR kSmsForms[] = {u"SMS: Secure only", u"SMS: Cleartext only",
                                 u"SMS: Secure+Cleartext"};
constexpr int kSecureOnly = 0;
constexpr int kCleartextOnly = 1;
constexpr int kSecureAndCleartext = 2;

int SelectedForm(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_REMOTE_SMS_FORMS, CB_GETCURSEL, 0, 0));
}

void InitRemoteLock(HWND dialog) {
    InitPage(dialog, kFullScreenPage, IDM_OK_CANCEL);
    WCHAR forms[kTextReadLimitUnits] = {};
    ReadSettingText(settings::RLData, forms);
    DWORD lost_and_found = 0;
    ReadSettingNumber(settings::LostAndFound, &lost_and_found);

    for (LPCWSTR item : kSmsForms) {
        SendDlgItemMessageW(dialog, IDC_REMOTE_SMS_FORMS, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(item));
    }
    SendDlgItemMessageW(dialog, IDC_REMOTE_SMS_FORMS, CB_SETCURSEL, kSecureOnly, 0);
    // A word the dialog does not know shows the first item, with the filter button left visible.
    if (TextIs(forms, kRemoteLockSecureOnly)) {
        ShowControl(dialog, IDC_REMOTE_FILTER_BUTTON, false);
    } else if (TextIs(forms, kRemoteLockCleartextOnly)) {
        SendDlgItemMessageW(dialog, IDC_REMOTE_SMS_FORMS, CB_SETCURSEL, kCleartextOnly, 0);
    } else if (TextIs(forms, kRemoteLockSecureAndClear)) {
        SendDlgItemMessageW(dialog, IDC_REMOTE_SMS_FORMS, CB_SETCURSEL, kSecureAndCleartext, 0);
    }

    if (lost_and_found != 0) {
        CheckDlgButton(dialog, IDC_REMOTE_LOST_AND_FOUND, BST_CHECKED);
    } else {
        ShowControl(dialog, IDC_REMOTE_LOST_AND_FOUND_BUTTON, false);
    }
}

void OnRemoteLockOk(HWND dialog) {
    const int form = SelectedForm(dialog);
    LPCWSTR stored = kRemoteLockSecureAndClear;
    if (form == kSecureOnly) {
        stored = kRemoteLockSecureOnly;
    } else if (form == kCleartextOnly) {
        stored = kRemoteLockCleartextOnly;
    }
    const DWORD lost_and_found =
        IsDlgButtonChecked(dialog, IDC_REMOTE_LOST_AND_FOUND) == BST_CHECKED ? 1 : 0;
    // Write failures are not reported: the dialog ends either way.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        SetTextAndFlush(key, settings::RLData.name, stored, settings::RLData.bytes);
        SetNumberAndFlush(key, settings::LostAndFound.name, lost_and_found);
        RegCloseKey(key);
    }
    EndDialog(dialog, IDOK);
}

// --- Remote request filter ---------------------------------------------------------------------

// The request types as the filter dialog knows them: the two it offers, KILL (shown when stored,
// never offered) and anything else.
enum class RequestType { Lock, Note, Kill, Unknown };

// Their syntax lines. LOCK and NOTE are drawn over each other as the owner switches between them,
// so each is padded to the same length to cover the other.
constexpr WCHAR kLockSyntax[] = u"[FILTER] LOCK [PWD].                ";
constexpr WCHAR kNoteSyntax[] = u"[FILTER] NOTE [PWD] [MSG].          ";
constexpr WCHAR kKillSyntax[] = u"[FILTER] KILL [PWD]";

// The items of the request type box, in their order.
constexpr WCHAR kLockItemText[] = u"Lock Message";
constexpr WCHAR kNoteItemText[] = u"Note Message";
constexpr int kLockItem = 0;
constexpr int kNoteItem = 1;

RequestType StoredRequestType() {
    WCHAR stored[kTextReadLimitUnits] = {};
    ReadSettingText(settings::RLMData, stored);
    if (TextIs(stored, kRemoteRequestLock)) {
        return RequestType::Lock;
    }
    if (TextIs(stored, kRemoteRequestNote)) {
        return RequestType::Note;
    }
    return TextIs(stored, kRemoteRequestKill) ? RequestType::Kill : RequestType::Unknown;
}

// The syntax line and the type lines of a request type; an unknown type leaves them as they are.
void ShowSyntax(HWND dialog, RequestType type) {
    switch (type) {
        case RequestType::Lock:
            DrawHeaderText(GetDlgItem(dialog, IDC_FILTER_SYNTAX), kLockSyntax);
            ShowControl(dialog, IDC_FILTER_LOCK_TYPE, true);
            ShowControl(dialog, IDC_FILTER_MSG, false);
            ShowControl(dialog, IDC_FILTER_NOTE_TYPE, false);
            break;
        case RequestType::Note:
            DrawHeaderText(GetDlgItem(dialog, IDC_FILTER_SYNTAX), kNoteSyntax);
            ShowControl(dialog, IDC_FILTER_MSG, true);
            ShowControl(dialog, IDC_FILTER_NOTE_TYPE, true);
            ShowControl(dialog, IDC_FILTER_LOCK_TYPE, false);
            break;
        case RequestType::Kill:
            DrawHeaderText(GetDlgItem(dialog, IDC_FILTER_SYNTAX), kKillSyntax);
            ShowControl(dialog, IDC_FILTER_LOCK_TYPE, false);
            ShowControl(dialog, IDC_FILTER_MSG, false);
            ShowControl(dialog, IDC_FILTER_NOTE_TYPE, false);
            break;
        case RequestType::Unknown:
            break;
    }
}

// The type chosen in the box; KILL when nothing is chosen (only a stored KILL leaves it so).
RequestType ChosenRequestType(HWND dialog) {
    switch (SendDlgItemMessageW(dialog, IDC_FILTER_TYPE, CB_GETCURSEL, 0, 0)) {
        case kLockItem:
            return RequestType::Lock;
        case kNoteItem:
            return RequestType::Note;
        default:
            return RequestType::Kill;
    }
}

void InitRemoteFilter(HWND dialog) {
    InitPage(dialog, kFullScreenPage, IDM_OK_CANCEL);
    RequestSyntaxRepaint = 1;
    const RequestType stored = StoredRequestType();
    ReadSettingText(settings::RLMLockFilter, RLMLockFilterBuffer);
    ReadSettingText(settings::RLMNoteFilter, RLMNoteFilterBuffer);

    SendDlgItemMessageW(dialog, IDC_FILTER_TYPE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(kLockItemText));
    SendDlgItemMessageW(dialog, IDC_FILTER_TYPE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(kNoteItemText));
    SendDlgItemMessageW(dialog, IDC_FILTER_TYPE, CB_SETCURSEL, kLockItem, 0);
    SendDlgItemMessageW(dialog, IDC_FILTER_WORD, EM_LIMITTEXT, kFilterWordChars, 0);
    switch (stored) {
        case RequestType::Lock:
            SetDlgItemTextW(dialog, IDC_FILTER_WORD, RLMLockFilterBuffer);
            break;
        case RequestType::Note:
            SetDlgItemTextW(dialog, IDC_FILTER_WORD, RLMNoteFilterBuffer);
            SendDlgItemMessageW(dialog, IDC_FILTER_TYPE, CB_SETCURSEL, kNoteItem, 0);
            break;
        case RequestType::Kill:
            SendDlgItemMessageW(dialog, IDC_FILTER_TYPE, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            break;
        case RequestType::Unknown:
            break;
    }
    ShowSyntax(dialog, stored);
}

// Until the owner picks a type the line follows the store; after that it follows the choice, so
// that a later repaint does not lose it.
void PaintRemoteFilter(HWND dialog) {
    HideInputPanelButton(dialog);
    if (RequestSyntaxRepaint == 1) {
        ShowSyntax(dialog, StoredRequestType());
        return;
    }
    DrawHeaderText(GetDlgItem(dialog, IDC_FILTER_SYNTAX),
                   ChosenRequestType(dialog) == RequestType::Note ? kNoteSyntax : kLockSyntax);
}

// Whatever was typed gives way to the working copy of the type picked.
void OnRequestTypePicked(HWND dialog) {
    RequestSyntaxRepaint = 0;
    const RequestType type = ChosenRequestType(dialog);
    if (type == RequestType::Kill) {
        return;
    }
    SetDlgItemTextW(dialog, IDC_FILTER_WORD,
                    type == RequestType::Note ? RLMNoteFilterBuffer : RLMLockFilterBuffer);
    ShowSyntax(dialog, type);
}

// Saves the filter word of the chosen type and marks that type as the one saved last; with no
// type chosen nothing is stored. An empty field stores an empty word.
void OnRemoteFilterOk(HWND dialog) {
    const RequestType type = ChosenRequestType(dialog);
    if (type == RequestType::Lock || type == RequestType::Note) {
        const bool note = type == RequestType::Note;
        WCHAR* word = note ? RLMNoteFilterBuffer : RLMLockFilterBuffer;
        const SettingValue& filter = note ? settings::RLMNoteFilter : settings::RLMLockFilter;
        word[0] = 0;
        GetDlgItemTextW(dialog, IDC_FILTER_WORD, word, kFilterWordChars + 1);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_WRITE, &key) ==
            ERROR_SUCCESS) {
            SetTextAndFlush(key, settings::RLMData.name,
                            note ? kRemoteRequestNote : kRemoteRequestLock,
                            settings::RLMData.bytes);
            SetTextAndFlush(key, filter.name, word, filter.bytes);
            RegCloseKey(key);
        }
    }
    EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR RemoteLockDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitRemoteLock(dialog);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_REMOTE_HEADER), kRemoteLockHeader);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case IDC_REMOTE_SMS_FORMS:
                    if (HIWORD(wparam) != CBN_SELCHANGE) {
                        return FALSE;
                    }
                    ShowControl(dialog, IDC_REMOTE_FILTER_BUTTON,
                                SelectedForm(dialog) != kSecureOnly);
                    return TRUE;
                case IDC_REMOTE_LOST_AND_FOUND:
                    ShowControl(
                        dialog, IDC_REMOTE_LOST_AND_FOUND_BUTTON,
                        IsDlgButtonChecked(dialog, IDC_REMOTE_LOST_AND_FOUND) == BST_CHECKED);
                    return TRUE;
                case IDC_REMOTE_FILTER_BUTTON:
                    RunDialog(IDD_REMOTE_FILTER, RemoteFilterDlgProc, dialog);
                    return TRUE;
                case IDC_REMOTE_LOST_AND_FOUND_BUTTON:
                    RunDialog(IDD_LOST_AND_FOUND, LostAndFoundDlgProc, dialog);
                    return TRUE;
                case ID_OK:
                    OnRemoteLockOk(dialog);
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

INT_PTR RemoteFilterDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitRemoteFilter(dialog);
            return TRUE;
        case WM_PAINT:
            PaintRemoteFilter(dialog);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case IDC_FILTER_TYPE:
                    if (HIWORD(wparam) != CBN_SELCHANGE) {
                        return FALSE;
                    }
                    OnRequestTypePicked(dialog);
                    return TRUE;
                case ID_OK:
                    OnRemoteFilterOk(dialog);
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
