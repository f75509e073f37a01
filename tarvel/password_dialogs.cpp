// The password pages. For now the set-password page (template 119) as the first-run setup and
// the main dialog reach it: the page, its header, and its ways out.
#include "dialog_helpers.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/settings_schema.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kSetPasswordHeader[] = u"Specify Password:                               ";  // 31

void FocusPasswordField(HWND page) {
    SetFocus(GetDlgItem(page, IDC_SET_EDIT));
}

// "Unassign" is offered only from the main dialog, and only while security is on.
void OfferUnassign(HWND page) {
    WCHAR unassign[kTextReadLimitUnits] = {};
    if (OpenedFromMainDialog == 0 ||
        (ReadSettingText(settings::UnAssign, unassign) == ERROR_SUCCESS &&
         lstrcmpW(unassign, kYes) == 0)) {
        ShowWindow(GetDlgItem(page, IDC_SET_UNASSIGN), SW_HIDE);
    }
}

// Cancel from the main dialog goes back to it; during the first-run setup it abandons the setup,
// which has stored nothing yet.
void CancelPage(HWND page) {
    if (OpenedFromMainDialog == 1) {
        EndDialog(page, 0);
        return;
    }
    EndApplication();
}

}  // namespace

INT_PTR SetPasswordDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(page, kFullScreenPage, IDM_NEXT_CANCEL);
            OfferUnassign(page);
            FocusPasswordField(page);
            return FALSE;  // the focus is set
        case WM_PAINT:
            HideInputPanelButton(page);
            DrawHeaderText(GetDlgItem(page, IDC_SET_HEADER), kSetPasswordHeader);
            FocusPasswordField(page);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(page);
            switch (LOWORD(wparam)) {
                case ID_NEXT_CANCEL:
                case IDCANCEL:
                    CancelPage(page);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_SIZE:
            RelayoutDialog(ModuleInstance, page,
                           GetScreenOrientation() == 1 ? IDD_SET_PASSWORD : IDD_WELCOME);
            return TRUE;
        case WM_CLOSE:
            EndApplication();
        default:
            return FALSE;
    }
}
