// A device program for the tests of the tool's acting verbs: one dialog (input_probe.rc) with an
// edit (1001), a combo box (1002, Red, Green, Blue) and a line (1003) that says what happened; its
// soft key "&Ask" asks "Sure?" in a Yes/No message box and says the answer, its "Menu" holds
// "Say &Hello". It runs until it is ended.
#include "input_probe_ids.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/winmain.h"

namespace {

HINSTANCE ProbeInstance = nullptr;

INT_PTR ProbeProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SHMENUBARINFO bar = {};
            bar.cbSize = sizeof(bar);
            bar.hwndParent = dialog;
            bar.nToolBarId = IDR_INPUT_PROBE_MENU;
            bar.hInstRes = ProbeInstance;
            SHCreateMenuBar(&bar);
            for (LPCWSTR colour : {u"Red", u"Green", u"Blue"}) {
                SendDlgItemMessageW(dialog, IDC_CHOICE, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(colour));
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDM_ASK) {
                const int answer = MessageBoxW(dialog, u"Sure?", u"Input probe", MB_YESNO);
                SetDlgItemTextW(dialog, IDC_SAID, answer == IDYES ? u"Said: Yes" : u"Said: No");
                return TRUE;
            }
            if (LOWORD(wparam) == IDM_HELLO) {
                SetDlgItemTextW(dialog, IDC_SAID, u"Said: Hello");
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    ProbeInstance = instance;
    return static_cast<int>(
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_INPUT_PROBE), nullptr, ProbeProc, 0));
}
