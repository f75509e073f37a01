// A device program for the Start screen's tests: it carries an icon and a dialog (start_probe.rc),
// so the Start screen lists it, and shows that dialog with its command line ("Command line: ...")
// until Done (IDOK) ends it with exit code 0.
#include <string>

#include "platform/user.h"
#include "platform/winmain.h"
#include "start_probe_ids.h"

namespace {

INT_PTR ProbeProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            const std::u16string line =
                u"Command line: " + std::u16string(reinterpret_cast<LPCWSTR>(lparam));
            SetDlgItemTextW(dialog, IDC_COMMAND_LINE, line.c_str());
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_START_PROBE), nullptr,
                                            ProbeProc, reinterpret_cast<LPARAM>(command_line)));
}
