// SHInitDialog and SHFullScreen: full-screen sizing, the title-bar button, the shell's parts.
#include "shell_internal.h"

namespace platform::shell {

// Returns the window's shell state, creating an empty one on first use, so callers can write
// fields without checking. The reference stays valid while window.shell keeps the same object.
user::ShellInfo& ShellOf(user::Window& window) {
    if (!window.shell) {
        window.shell = std::make_unique<user::ShellInfo>();
    }
    return *window.shell;
}

}  // namespace platform::shell

using namespace platform;
using namespace platform::user;

BOOL SHInitDialog(PSHINITDLGINFO info) {
    // dwFlags is the only field read, so a call whose dwMask lacks SHIDIM_FLAGS is refused.
    if (info == nullptr || (info->dwMask & SHIDIM_FLAGS) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WindowPtr w = Hold(info->hDlg);
    // A live window that is not a dialog gives ERROR_INVALID_PARAMETER; an unknown handle gives
    // ERROR_INVALID_WINDOW_HANDLE.
    if (!w || !w->dialog) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    shell::InstallInputHooks();
    ShellInfo& s = shell::ShellOf(*w);
    const DWORD flags = info->dwFlags;
    s.initialized = true;
    s.flags = flags;
    // DONEBUTTON wins when both button flags are set. With neither flag the title bar has no
    // button (0).
    s.title_button = (flags & SHIDIF_DONEBUTTON)     ? IDOK
                     : (flags & SHIDIF_CANCELBUTTON) ? IDCANCEL
                                                     : 0;
    // A page of a property sheet is laid out by its sheet.
    const bool top_level = w->parent == nullptr;
    const bool size =
        (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) != 0;
    if (top_level && size) {
        s.sized = true;
        // Only FULLSCREENNOMENUBAR selects the other work area; the two other size flags both use
        // the default one.
        const RECT r = ShellWorkArea((flags & SHIDIF_FULLSCREENNOMENUBAR) != 0);
        SetWindowPos(info->hDlg, nullptr, r.left, r.top, Width(r), Height(r),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
    // The state lives on the top-level window holding hwnd, so a call made with a child handle
    // changes its top-level window.
    const HWND top = TopLevelOf(hwnd);
    Window* w = Find(top);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto both = [state](DWORD show, DWORD hide) { return (state & show) && (state & hide); };
    // Asking to show and hide the same part at once is refused before any state changes.
    if (both(SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR) || both(SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON) ||
        both(SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShellInfo& s = shell::ShellOf(*w);
    // Each part changes only when one of its two flags is set; a part not named keeps its current
    // state.
    if (state & SHFS_HIDETASKBAR) {
        s.taskbar_hidden = true;
    } else if (state & SHFS_SHOWTASKBAR) {
        s.taskbar_hidden = false;
    }
    if (state & SHFS_HIDESIPBUTTON) {
        s.sip_button_hidden = true;
    } else if (state & SHFS_SHOWSIPBUTTON) {
        s.sip_button_hidden = false;
    }
    if (state & SHFS_HIDESTARTICON) {
        s.start_icon_hidden = true;
    } else if (state & SHFS_SHOWSTARTICON) {
        s.start_icon_hidden = false;
    }
    return TRUE;
}
