// The combo box control: drop-down list (CBS_DROPDOWNLIST) and drop-down with an edit field
// (CBS_DROPDOWN, CBS_SIMPLE).
//
// The list itself is not a window here: the user picks an item through the input source, and
// the combo box reports the pick as the platform does when its list closes on an item.
#include <algorithm>
#include <memory>

#include "control.h"
#include "list_model.h"

namespace platform::user {
namespace {

// Maps the combo box's CB_ query messages onto the shared list queries, so AnswerListQuery answers
// count, selection, item text, searches and item data before the switch in ComboBoxProc runs. Its
// failures come back as LB_ERR, which has the same value as CB_ERR.
constexpr ListQueries kComboBoxQueries{
    .get_count = CB_GETCOUNT,
    .get_selection = CB_GETCURSEL,
    .get_text = CB_GETLBTEXT,
    .get_text_length = CB_GETLBTEXTLEN,
    .find_prefix = CB_FINDSTRING,
    .find_exact = CB_FINDSTRINGEXACT,
    .get_item_data = CB_GETITEMDATA,
    .set_item_data = CB_SETITEMDATA,
};

constexpr int kEditId = 1001;      // the id the platform gives a combo box's edit field
constexpr int kClosedHeight = 20;  // the field; the template's height includes the list

// Holds the item list, the edit child (null for CBS_DROPDOWNLIST), and the dropped flag, which
// only CB_SHOWDROPDOWN changes.
struct ComboState : ControlState {
    explicit ComboState(bool sorted) : model(sorted) {}
    ListModel model;
    HWND edit = nullptr;
    bool dropped = false;
    bool setting_edit = false;  // our own change of the edit text is no user edit

    // Takes the text from the live edit field when there is one, cut to what fits the
    // 1024-character buffer. If the edit handle is set but that window is gone, node.text keeps
    // whatever it held. Without an edit it is the selected item's text, or empty when nothing is
    // selected.
    void Describe(const Window&, WindowNode& node) const override {
        node.kind = "combobox";
        node.items = model.Texts();
        node.selection = model.selection();
        if (edit != nullptr) {
            if (IsWindow(edit)) {
                WCHAR buffer[1024];
                const int n = GetWindowTextW(edit, buffer, 1024);
                node.text.assign(buffer, static_cast<std::size_t>(n));
            }
        } else if (const ListItem* item = model.At(model.selection()); item != nullptr) {
            node.text = item->text;
        } else {
            node.text.clear();
        }
    }
};

// The low two style bits give the combo box type. CBS_DROPDOWN and CBS_SIMPLE get an edit field;
// any other value, such as CBS_DROPDOWNLIST, does not.
bool HasEdit(const Window& w) {
    return (w.style & 3) == CBS_DROPDOWN || (w.style & 3) == CBS_SIMPLE;
}

// Shows the selected item in the field.
void ShowSelection(HWND hwnd, ComboState& s) {
    if (s.edit != nullptr) {
        const ListItem* item = s.model.At(s.model.selection());
        s.setting_edit = true;
        // setting_edit is raised only around this write, so the WM_COMMAND case drops the
        // CBN_EDITUPDATE and CBN_EDITCHANGE it would otherwise forward. With no selection the
        // field is emptied.
        SetWindowTextW(s.edit, item != nullptr ? item->text.c_str() : u"");
        s.setting_edit = false;
    }
    // The list-only style has no edit field, so a repaint is the only thing that shows the new
    // selection.
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Sends the notifications of a pick in order: CBN_DROPDOWN, then CBN_SELCHANGE only if the index
// differs from the current selection, then CBN_SELENDOK and CBN_CLOSEUP. An out-of-range index
// does nothing. s.dropped is never touched here.
void UserPick(HWND hwnd, ComboState& s, int index) {
    if (index < 0 || index >= s.model.Count()) {
        return;
    }
    NotifyParent(hwnd, CBN_DROPDOWN);
    // The parent's handler may destroy the combo box, and its state goes with it, so nothing here
    // may touch s once the window is gone.
    if (!IsWindow(hwnd)) {
        return;
    }
    const bool changed = index != s.model.selection();
    s.model.set_selection(index);
    ShowSelection(hwnd, s);
    if (changed) {
        NotifyParent(hwnd, CBN_SELCHANGE);
    }
    if (IsWindow(hwnd)) {
        NotifyParent(hwnd, CBN_SELENDOK);
    }
    if (IsWindow(hwnd)) {
        NotifyParent(hwnd, CBN_CLOSEUP);
    }
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    auto* s = ControlOf<ComboState>(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // Before WM_CREATE has attached a ComboState, every message goes to the default handling.
    if (s == nullptr && message != WM_CREATE) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    // List queries are answered here and never reach the switch.
    if (s != nullptr) {
        if (const auto answer =
                AnswerListQuery(s->model, kComboBoxQueries, message, wparam, lparam)) {
            return *answer;
        }
    }
    // Only meaningful for the messages whose lparam is a string.
    const auto text = reinterpret_cast<LPCWSTR>(lparam);
    switch (message) {
        case WM_CREATE: {
            // CBS_SORT decides whether CB_ADDSTRING puts items in sorted order.
            auto state = std::make_unique<ComboState>((w->style & CBS_SORT) != 0);
            auto* raw = state.get();
            // The window owns the state from here on. raw stays valid for as long as the window
            // keeps it.
            w->control = std::move(state);
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            // Keeps the template's width and shrinks the height to the closed field.
            SetWindowPos(hwnd, nullptr, 0, 0, Width(w->rect), kClosedHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (HasEdit(*w)) {
                raw->edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                            0, 0, Width(w->rect), kClosedHeight, hwnd,
                                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)),
                                            cs != nullptr ? cs->hInstance : nullptr, nullptr);
                // Returning -1 from WM_CREATE makes the window's creation fail.
                if (raw->edit == nullptr) {
                    return -1;
                }
            }
            return 0;
        }
        case CB_ADDSTRING:
            if (text == nullptr) {
                return CB_ERR;
            }
            // Returns the index where the item landed, which is its sorted position under
            // CBS_SORT.
            return s->model.Add(text);
        case CB_INSERTSTRING: {
            if (text == nullptr) {
                return CB_ERR;
            }
            // A negative wparam appends the item. An index past the end gives CB_ERR. Insertion
            // ignores CBS_SORT.
            const int index = s->model.Insert(static_cast<int>(wparam), text);
            return index < 0 ? CB_ERR : index;
        }
        case CB_DELETESTRING: {
            const int before = s->model.selection();
            const int left = s->model.Delete(static_cast<int>(wparam));
            // The field is refreshed only when the deleted item was the selected one. For example,
            // with item 2 selected, deleting item 0 moves the selection to 1 with the same text
            // and the field stays as it is. Deleting item 2 clears the selection and empties the
            // field.
            if (left >= 0 && before != s->model.selection() && s->model.selection() < 0) {
                ShowSelection(hwnd, *s);
            }
            return left < 0 ? CB_ERR : left;
        }
        case CB_RESETCONTENT:
            s->model.Reset();
            ShowSelection(hwnd, *s);
            return CB_OKAY;
        case CB_SETCURSEL: {
            const int index = static_cast<int>(wparam);
            if (index < 0 || index >= s->model.Count()) {
                // -1 or past the end: no selection, and the field is emptied.
                s->model.set_selection(-1);
                ShowSelection(hwnd, *s);
                return CB_ERR;
            }
            s->model.set_selection(index);
            ShowSelection(hwnd, *s);
            return index;
        }
        // The case-insensitive prefix search starts after item wparam and wraps around, so -1
        // searches from the top. When nothing matches, the selection is left as it was.
        case CB_SELECTSTRING: {
            if (text == nullptr) {
                return CB_ERR;
            }
            const int found = s->model.FindPrefix(static_cast<int>(wparam), text);
            if (found < 0) {
                return CB_ERR;
            }
            s->model.set_selection(found);
            ShowSelection(hwnd, *s);
            return found;
        }
        case CB_SHOWDROPDOWN:
            // Only a change of state notifies the parent; sending the same state again sends
            // nothing.
            if (s->dropped != (wparam != 0)) {
                s->dropped = wparam != 0;
                NotifyParent(hwnd, s->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
            }
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return s->dropped ? TRUE : FALSE;
        case CB_LIMITTEXT:
            if (s->edit == nullptr) {
                return CB_ERR;
            }
            SendMessageW(s->edit, EM_LIMITTEXT, wparam, 0);
            return TRUE;
        case CB_GETEDITSEL:
            return s->edit == nullptr ? CB_ERR : SendMessageW(s->edit, EM_GETSEL, wparam, lparam);
        case CB_SETEDITSEL:
            if (s->edit == nullptr) {
                return CB_ERR;
            }
            // The low word of lparam holds the start and the high word the end. Each is
            // sign-extended through short, so 0xFFFF becomes -1. The edit reads a start of -1 as
            // "remove the selection" and an end of -1 as "to the end of the text". For example,
            // lparam 0xFFFF0000 selects all the text.
            SendMessageW(s->edit, EM_SETSEL,
                         static_cast<WPARAM>(static_cast<short>(LOWORD(lparam))),
                         static_cast<short>(HIWORD(lparam)));
            return TRUE;
        case WM_SETTEXT:
            // With an edit field the text is taken as it is, with no matching against the list.
            if (s->edit != nullptr) {
                s->setting_edit = true;
                SetWindowTextW(s->edit, text);
                s->setting_edit = false;
                return TRUE;
            } else {
                // Without an edit field the text must equal an item, ignoring case, and the search
                // starts at item 0. Otherwise CB_ERR is returned and the selection is unchanged.
                const int found = text == nullptr ? -1 : s->model.FindExact(-1, text);
                if (found < 0) {
                    return CB_ERR;
                }
                s->model.set_selection(found);
                ShowSelection(hwnd, *s);
                return TRUE;
            }
        case WM_GETTEXT:
            if (s->edit != nullptr) {
                return SendMessageW(s->edit, WM_GETTEXT, wparam, lparam);
            } else {
                const ListItem* item = s->model.At(s->model.selection());
                return CopyTextOut(item != nullptr ? std::u16string_view(item->text) : u"", wparam,
                                   lparam);
            }
        case WM_GETTEXTLENGTH:
            if (s->edit != nullptr) {
                return SendMessageW(s->edit, WM_GETTEXTLENGTH, 0, 0);
            } else {
                const ListItem* item = s->model.At(s->model.selection());
                return item != nullptr ? static_cast<LRESULT>(item->text.size()) : 0;
            }
        case WM_COMMAND:
            // The edit field's notifications become the combo box's own.
            if (reinterpret_cast<HWND>(lparam) == s->edit && s->edit != nullptr) {
                const WORD code = HIWORD(wparam);
                if (code == EN_SETFOCUS) {
                    NotifyParent(hwnd, CBN_SETFOCUS);
                } else if (code == EN_KILLFOCUS) {
                    NotifyParent(hwnd, CBN_KILLFOCUS);
                } else if (!s->setting_edit && code == EN_UPDATE) {
                    NotifyParent(hwnd, CBN_EDITUPDATE);
                } else if (!s->setting_edit && code == EN_CHANGE) {
                    NotifyParent(hwnd, CBN_EDITCHANGE);
                }
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
            // Colour queries are passed up so the parent chooses the colours; with no parent the
            // answer is 0.
            return w->parent != nullptr ? SendMessageW(w->parent, message, wparam, lparam) : 0;
        case WM_SETFOCUS:
            if (s->edit != nullptr) {
                // The edit's EN_SETFOCUS then reaches the parent as CBN_SETFOCUS through the
                // WM_COMMAND case.
                SetFocus(s->edit);
            } else {
                InvalidateRect(hwnd, nullptr, TRUE);
                NotifyParent(hwnd, CBN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            // With an edit field, losing focus is reported through the edit's EN_KILLFOCUS.
            if (s->edit == nullptr) {
                InvalidateRect(hwnd, nullptr, TRUE);
                NotifyParent(hwnd, CBN_KILLFOCUS);
            }
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            return 0;
        case WM_PLATFORM_PICK:
            // A pick from the input source arrives with the item index in wparam. Focus moves to
            // the combo box unless it or its edit field already has it.
            if (GetFocus() != hwnd && (s->edit == nullptr || GetFocus() != s->edit)) {
                SetFocus(hwnd);
            }
            // SetFocus can run handlers that destroy the window or replace its state, so the pick
            // goes ahead only if the same state is still attached.
            if (ControlOf<ComboState>(hwnd) == s) {
                UserPick(hwnd, *s, static_cast<int>(wparam));
            }
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            // The font is also passed on to the edit field, which measures its text with it.
            w->font = reinterpret_cast<HFONT>(wparam);
            if (s->edit != nullptr) {
                SendMessageW(s->edit, WM_SETFONT, wparam, lparam);
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_ENABLE:
            if (s->edit != nullptr) {
                EnableWindow(s->edit, wparam != 0);
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            // A disabled combo box is painted with the static colours.
            PaintControl(hwnd, (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void RegisterComboBoxClass() {
    AddClass({.name = u"ComboBox", .proc = ComboBoxProc, .system = true});
}

}  // namespace platform::user
