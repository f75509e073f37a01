// The dialog manager: DefDlgProcW, keyboard navigation and IsDialogMessageW.
#include <algorithm>
#include "dialog.h"
#include "platform/host/gdi_object.h"
#include "thread_state.h"

namespace platform::user {
namespace {

// Needs only visible and enabled; WS_TABSTOP is not required here.
bool CanTakeFocus(HWND hwnd) {
    Window* w = Find(hwnd);
    return w != nullptr && (w->style & WS_VISIBLE) && (w->style & WS_DISABLED) == 0;
}

// A control that reports DLGC_HASSETSEL has all its text selected before it gets the focus, so
// tabbing into an edit selects what is in it.
void FocusControl(HWND control) {
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
        SendMessageW(control, EM_SETSEL, 0, -1);
    }
    SetFocus(control);
}

// Gives the focus back to the control that had it, or to the first tab stop.
void RestoreFocus(HWND dialog, DialogInfo& info) {
    // Once the dialog has ended, the focus is no longer moved.
    if (info.ended) {
        return;
    }
    HWND target = info.last_focus;
    // The remembered control is dropped if it is gone, outside the dialog, the dialog itself, or
    // unable to take focus. The fallback search starts at the first child.
    if (target == nullptr || !IsDescendant(dialog, target) || target == dialog ||
        !CanTakeFocus(target)) {
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    }
    if (target != nullptr) {
        SetFocus(target);
    }
}

// Reached from DefDlgProcW only when the dialog procedure returned 0 for a message that needs
// default handling.
LRESULT DefaultDialogMessage(HWND hwnd, DialogInfo& info, UINT message, WPARAM wparam,
                             LPARAM lparam) {
    switch (message) {
        case WM_ERASEBKGND:
            QueryColors(hwnd, reinterpret_cast<HDC>(wparam), WM_CTLCOLORDLG);
            // Returning 1 marks the background as erased.
            return 1;
        case WM_DESTROY:
            // The font is released and cleared, so a WM_GETFONT after destruction returns null.
            if (info.font != nullptr) {
                RemoveGdiObject(info.font);
                info.font = nullptr;
            }
            return DefWindowProcW(hwnd, message, wparam, lparam);
        case WM_ACTIVATE:
            if (LOWORD(wparam) != WA_INACTIVE) {
                RestoreFocus(hwnd, info);
            }
            return 0;
        case WM_SETFOCUS:
            RestoreFocus(hwnd, info);
            return 0;
        // Stores the new id first. The old button is demoted only if its id differs and it still
        // reports DLGC_DEFPUSHBUTTON. The new one is promoted only if it reports
        // DLGC_UNDEFPUSHBUTTON. For example, moving the default from IDOK to control 3 restyles
        // IDOK as a plain push button and control 3 as the default.
        case DM_SETDEFID: {
            if (info.ended) {
                return FALSE;
            }
            const int old_id = info.default_id;
            info.default_id = static_cast<int>(wparam);
            if (HWND old = GetDlgItem(hwnd, old_id);
                old != nullptr && old_id != info.default_id &&
                (SendMessageW(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
                SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            }
            if (HWND now = GetDlgItem(hwnd, info.default_id);
                now != nullptr && (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) {
                SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            }
            return TRUE;
        }
        case DM_GETDEFID:
            // The result packs the id into the low word and DC_HASDEFID into the high word. A
            // stored id of 0 means there is no default, so a control with id 0 can never be
            // reported as the default.
            if (info.ended || info.default_id == 0) {
                return 0;
            }
            return MAKELONG(info.default_id, DC_HASDEFID);
        case WM_NEXTDLGCTL: {
            // A nonzero low word in lparam means wparam is the target handle itself. Otherwise
            // wparam selects the direction, nonzero meaning previous. The target must lie inside
            // the dialog.
            HWND target = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                         : GetNextDlgTabItem(hwnd, GetFocus(), wparam != 0);
            if (target != nullptr && IsDescendant(hwnd, target)) {
                FocusControl(target);
            }
            return 0;
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(info.font);
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            // The close becomes an IDCANCEL click unless a cancel button exists and is disabled.
            // It is posted rather than sent, so it is handled after the current message.
            if (cancel == nullptr || IsWindowEnabled(cancel)) {
                PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
            }
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Messages whose dialog-procedure result is the answer itself, not DWL_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    // Every other message answers through info.msg_result.
    switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_INITDIALOG:
            return true;
        default:
            return false;
    }
}

// The group of `control`: from the nearest WS_GROUP sibling at or before it up to the next one.
std::vector<HWND> GroupOf(const Window& parent, HWND control) {
    // Walks back from the control to the nearest WS_GROUP sibling, or to the first child, then
    // forward up to the next WS_GROUP sibling. With children A(group) B C D(group) E, the group of
    // C is A B C. A control that is not a child gets an empty group.
    const auto& kids = parent.children;
    auto self = std::find(kids.begin(), kids.end(), control);
    if (self == kids.end()) {
        return {};
    }
    auto first = self;
    while (first != kids.begin()) {
        Window* c = Find(*first);
        if (c != nullptr && (c->style & WS_GROUP)) {
            break;
        }
        --first;
    }
    std::vector<HWND> group;
    for (auto it = first; it != kids.end(); ++it) {
        Window* c = Find(*it);
        if (c != nullptr && it != first && (c->style & WS_GROUP)) {
            break;
        }
        group.push_back(*it);
    }
    return group;
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The registered class procedure goes through the same path as a direct DefDlgProcW call.
    return DefDlgProcW(hwnd, message, wparam, lparam);
}

}  // namespace

void RegisterDialogClass() {
    // Registered as a system class under the standard dialog class name.
    AddClass({.name = u"#32770", .proc = DialogClassProc, .system = true});
}

}  // namespace platform::user

using namespace platform::user;

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowPtr w = Hold(dialog);
    if (!w) {
        return 0;
    }
    DialogInfo& info = DialogOf(*w);
    // Cleared before each call, so a message the procedure answers without setting a result
    // returns 0, not the previous message's result.
    info.msg_result = 0;
    DLGPROC proc = info.proc;
    const INT_PTR result = proc != nullptr ? proc(dialog, message, wparam, lparam) : 0;
    // If the procedure destroyed the dialog, no default handling runs, and only messages that
    // return their answer directly pass it on.
    if (w->destroyed) {
        return ReturnsDirectly(message) ? result : 0;
    }
    if (result == 0) {
        // For these four messages a 0 from the procedure is itself the answer, so no default
        // handling is done.
        if (message == WM_INITDIALOG || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
            message == WM_COMPAREITEM) {
            return 0;
        }
        return DefaultDialogMessage(dialog, info, message, wparam, lparam);
    }
    return ReturnsDirectly(message) ? result : info.msg_result;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = FindOrFail(dialog);
    if (d == nullptr) {
        return nullptr;
    }
    // Works on a copy, reversed for previous, so the search always moves forward through the list.
    // A control that is not found, null included, starts the search at index 0, which after
    // reversing is the last child.
    std::vector<HWND> kids = d->children;
    if (previous) {
        std::reverse(kids.begin(), kids.end());
    }
    auto start = std::find(kids.begin(), kids.end(), control);
    const std::size_t n = kids.size();
    const std::size_t from =
        start == kids.end() ? 0 : static_cast<std::size_t>(start - kids.begin()) + 1;
    // Wraps around, so the control itself is the last candidate. With three children and the
    // control at index 1, the order is 2, 0, 1.
    for (std::size_t step = 0; step < n; ++step) {
        HWND candidate = kids[(from + step) % n];
        Window* c = Find(candidate);
        if (c != nullptr && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) &&
            (c->style & WS_DISABLED) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

// Moves within the control's group, with no WS_TABSTOP requirement. Returns null when the control
// is not a child of the dialog.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = FindOrFail(dialog);
    if (d == nullptr) {
        return nullptr;
    }
    std::vector<HWND> group = GroupOf(*d, control);
    if (group.empty()) {
        return nullptr;
    }
    if (previous) {
        std::reverse(group.begin(), group.end());
    }
    auto self = std::find(group.begin(), group.end(), control);
    const std::size_t n = group.size();
    const std::size_t at = static_cast<std::size_t>(self - group.begin());
    // Steps 1 through n end on the control itself. If no other member is visible and enabled, the
    // control is returned even when it is hidden or disabled.
    for (std::size_t step = 1; step <= n; ++step) {
        HWND candidate = group[(at + step) % n];
        Window* c = Find(candidate);
        if (c != nullptr && (c->style & WS_VISIBLE) && (c->style & WS_DISABLED) == 0) {
            return candidate;
        }
    }
    return control;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    // Messages for windows outside the dialog are refused. Every other message is consumed and
    // returns TRUE, either as a navigation action or by being translated and dispatched.
    if (msg == nullptr || !IsWindow(dialog)) {
        return FALSE;
    }
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN) {
        // The control is passed the MSG itself. DLGC_WANTALLKEYS or DLGC_WANTMESSAGE skips all
        // keyboard navigation.
        const LRESULT code =
            SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if ((code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) == 0) {
            switch (msg->wParam) {
                case VK_TAB:
                    // The search always runs forward, and Tab is consumed even when no tab stop is
                    // found.
                    if ((code & DLGC_WANTTAB) == 0) {
                        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), FALSE);
                            next != nullptr) {
                            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next),
                                         TRUE);
                        }
                        return TRUE;
                    }
                    break;
                case VK_RETURN: {
                    // A focused push button is the one Enter presses; otherwise the default.
                    HWND focus = GetFocus();
                    int id = IDOK;
                    HWND button = nullptr;
                    const LRESULT focus_code = focus != nullptr && IsChild(dialog, focus)
                                                   ? SendMessageW(focus, WM_GETDLGCODE, 0, 0)
                                                   : 0;
                    // A focused push button answers with its own id. Otherwise DM_GETDEFID picks
                    // the id, falling back to IDOK. A disabled default button swallows Enter,
                    // while a missing one still sends WM_COMMAND with a null lparam.
                    if (focus_code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                        button = focus;
                        id = GetDlgCtrlID(focus);
                    } else {
                        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                        if (HIWORD(def) == DC_HASDEFID) {
                            id = LOWORD(def);
                        }
                        button = GetDlgItem(dialog, id);
                        if (button != nullptr && !IsWindowEnabled(button)) {
                            return TRUE;
                        }
                    }
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
                    return TRUE;
                }
                case VK_ESCAPE:
                    // Sent even when the dialog has no IDCANCEL control; lparam is then null.
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                    return TRUE;
                default:
                    break;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
