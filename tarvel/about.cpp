// The About dialog (template 132): the product, its version and who makes it. The maker's
// details are texts of the template; the company name, the header and the version are painted.
#include "dialog_helpers.h"
#include "resource.h"
#include "tarvel.h"

namespace {

constexpr WCHAR kHeader[] = u"About Tarvel:                                    ";  // 36 blanks
constexpr WCHAR kCompany[] = u"Pelmora Software";
constexpr WCHAR kVersion[] = u"Version: 1.0.1007   ";

}  // namespace

INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitPage(dialog, kFullScreenPage, IDM_ABOUT_OK);
            return TRUE;
        case WM_PAINT:
            HideInputPanelButton(dialog);
            DrawHeaderText(GetDlgItem(dialog, IDC_ABOUT_HEADER), kHeader);
            DrawHeaderText(GetDlgItem(dialog, IDC_ABOUT_COMPANY), kCompany);
            DrawHeaderText(GetDlgItem(dialog, IDC_ABOUT_VERSION), kVersion);
            return FALSE;
        case WM_COMMAND:
            HideInputPanelButton(dialog);
            switch (LOWORD(wparam)) {
                case ID_ABOUT_OK:
                case IDCANCEL:
                    EndDialog(dialog, LOWORD(wparam));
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
