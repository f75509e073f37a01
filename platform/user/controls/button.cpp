// The button control: push buttons, check boxes, radio buttons and group boxes.
#include <memory>

#include "control.h"
#include <algorithm>

namespace platform::user {
namespace {

// The button type is in the low style bits; BM_SETSTYLE replaces only these bits.
DWORD TypeOf(const Window& w) {
    return w.style & BS_TYPEMASK;
}

bool IsCheckBox(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Owner-draw buttons count as push buttons, so they ask for WM_CTLCOLORBTN when painting.
bool IsPush(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// Per-button state, created on WM_CREATE. check is BST_UNCHECKED, BST_CHECKED or, for three-state
// boxes, BST_INDETERMINATE. pushed is the pressed look, held between a press and its release.
struct ButtonState : ControlState {
    int check = BST_UNCHECKED;
    bool pushed = false;

    // Check boxes and radios report their check state, push buttons whether they are the default,
    // and group boxes only their kind.
    void Describe(const Window& w, WindowNode& node) const override {
        const DWORD type = TypeOf(w);
        if (IsCheckBox(type)) {
            node.kind = "checkbox";
            node.checked = check;
        } else if (IsRadio(type)) {
            node.kind = "radio";
            node.checked = check;
        } else if (type == BS_GROUPBOX) {
            node.kind = "groupbox";
        } else {
            node.kind = "button";
            node.default_button = type == BS_DEFPUSHBUTTON;
        }
    }
};

// Unchecks the other auto radio buttons of the button's group: the siblings from the nearest
// WS_GROUP at or before it up to the next WS_GROUP.
void UncheckGroup(HWND hwnd) {
    Window* w = Find(hwnd);
    Window* parent = w == nullptr ? nullptr : Find(w->parent);
    if (parent == nullptr) {
        return;
    }
    // Works on a copy of the child list, so the iterators stay valid whatever the BM_SETCHECK
    // messages sent below do to the parent's children.
    const std::vector<HWND> siblings = parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), hwnd);
    auto first = self;
    // Walks back to the nearest sibling with WS_GROUP, which may be the button itself, or stops at
    // the first child if none has it.
    while (first != siblings.begin()) {
        Window* s = Find(*first);
        if (s != nullptr && (s->style & WS_GROUP)) {
            break;
        }
        --first;
    }
    // Runs forward to the next WS_GROUP sibling, the start itself exempt, unchecking other auto
    // radio buttons of the same class; plain BS_RADIOBUTTONs keep their state.
    for (auto it = first; it != siblings.end(); ++it) {
        Window* s = Find(*it);
        if (s == nullptr) {
            continue;
        }
        if (it != first && (s->style & WS_GROUP)) {
            break;
        }
        if (*it != hwnd && s->window_class == w->window_class && TypeOf(*s) == BS_AUTORADIOBUTTON) {
            SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

// The action of a completed click. Auto check boxes toggle, auto three-state boxes cycle, and auto
// radios check themselves and clear their group. Any button that gets here then sends BN_CLICKED
// to its parent.
void Click(HWND hwnd) {
    Window* w = Find(hwnd);
    auto* s = ControlOf<ButtonState>(hwnd);
    if (w == nullptr || s == nullptr) {
        return;
    }
    switch (TypeOf(*w)) {
        case BS_AUTOCHECKBOX:
            SendMessageW(hwnd, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                         0);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked, checked, indeterminate: (check + 1) % 3 maps 0 to 1, 1 to 2 and 2
            // to 0.
            SendMessageW(hwnd, BM_SETCHECK, static_cast<WPARAM>((s->check + 1) % 3), 0);
            break;
        case BS_AUTORADIOBUTTON:
            SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
            UncheckGroup(hwnd);
            break;
        default:
            break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    auto* s = ControlOf<ButtonState>(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // Until WM_CREATE has made the state, every other message goes to the default procedure.
    if (s == nullptr && message != WM_CREATE) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    const DWORD type = TypeOf(*w);
    switch (message) {
        case WM_CREATE:
            w->control = std::make_unique<ButtonState>();
            return 0;
        case WM_LBUTTONDOWN:
            if (type == BS_GROUPBOX) {
                return 0;
            }
            // Takes the capture so that the release arrives here even off the button, then shows
            // the button pushed.
            SetFocus(hwnd);
            SetCapture(hwnd);
            SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
            return 0;
        case WM_LBUTTONUP: {
            // A release without a matching press does nothing, for example after losing focus
            // cleared pushed.
            if (!s->pushed) {
                return 0;
            }
            ReleaseCapture();
            SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
            // The coordinates are signed 16-bit values, so a release at x = -3, left of the
            // button, only unpushes it without a click.
            const int x = static_cast<short>(LOWORD(lparam));
            const int y = static_cast<short>(HIWORD(lparam));
            if (x >= 0 && y >= 0 && x < Width(w->rect) && y < Height(w->rect)) {
                Click(hwnd);
            }
            return 0;
        }
        case WM_KEYDOWN:
            // Space presses like the mouse does; the click happens on the key's release.
            if (wparam == VK_SPACE && type != BS_GROUPBOX) {
                SendMessageW(hwnd, BM_SETSTATE, TRUE, 0);
            }
            return 0;
        case WM_KEYUP:
            if (wparam == VK_SPACE && s->pushed) {
                SendMessageW(hwnd, BM_SETSTATE, FALSE, 0);
                Click(hwnd);
            }
            return 0;
        case BM_CLICK:
            // A press and release at (0,0), which is inside any button of non-zero size. The
            // release is skipped if the window no longer exists after the press.
            SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            if (IsWindow(hwnd)) {
                SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
            }
            return 0;
        case BM_GETCHECK:
            return IsCheckBox(type) || IsRadio(type) ? s->check : BST_UNCHECKED;
        case BM_SETCHECK: {
            if (!IsCheckBox(type) && !IsRadio(type)) {
                return 0;
            }
            // Only the low two bits are used, then clamped: a two-state box asked for
            // BST_INDETERMINATE becomes BST_CHECKED.
            int check = static_cast<int>(wparam & 3);
            const int most =
                (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
            check = std::min(check, most);
            if (IsRadio(type)) {
                // A checked radio button is where tabbing enters its group.
                w->style = check ? (w->style | WS_TABSTOP) : (w->style & ~WS_TABSTOP);
            }
            // Repaints only when the state really changes.
            if (check != s->check) {
                s->check = check;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case BM_GETSTATE:
            // The check bits combined with the BST_PUSHED and BST_FOCUS flags.
            return s->check | (s->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
        case BM_SETSTATE:
            if (s->pushed != (wparam != 0)) {
                s->pushed = wparam != 0;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case BM_SETSTYLE:
            // lparam asks for a repaint.
            w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wparam) & BS_TYPEMASK);
            if (lparam) {
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case WM_GETDLGCODE:
            // Group boxes answer as statics, radios add DLGC_RADIOBUTTON, and push buttons say
            // whether they are the default.
            if (type == BS_GROUPBOX) {
                return DLGC_STATIC;
            }
            if (IsRadio(type)) {
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            }
            if (IsCheckBox(type)) {
                return DLGC_BUTTON;
            }
            return DLGC_BUTTON |
                   (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case WM_SETFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            if (w->style & BS_NOTIFY) {
                NotifyParent(hwnd, BN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            // Losing focus mid-press cancels it without a click, so a later WM_LBUTTONUP or
            // WM_KEYUP finds pushed false and does nothing.
            if (s->pushed) {
                s->pushed = false;
                ReleaseCapture();
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            if (w->style & BS_NOTIFY) {
                NotifyParent(hwnd, BN_KILLFOCUS);
            }
            return 0;
        case WM_SETTEXT:
            // The default procedure stores the text; the button then repaints and reports success.
            DefWindowProcW(hwnd, message, wparam, lparam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case WM_SETFONT:
            // Kept on the window so that WM_GETFONT can return it; lparam asks for a repaint.
            w->font = reinterpret_cast<HFONT>(wparam);
            if (lparam) {
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            // Push buttons ask for button colours; check boxes, radio buttons and group boxes
            // draw on the dialog's background and ask as statics do.
            PaintControl(hwnd, IsPush(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void RegisterButtonClass() {
    // Registers ButtonProc under the class name Button.
    AddClass({.name = u"Button", .proc = ButtonProc, .system = true});
}

}  // namespace platform::user
