// The list box control (single selection).
#include <algorithm>
#include <memory>

#include "control.h"
#include "list_model.h"

namespace platform::user {
namespace {

constexpr ListQueries kListBoxQueries{
    .get_count = LB_GETCOUNT,
    .get_selection = LB_GETCURSEL,
    .get_text = LB_GETTEXT,
    .get_text_length = LB_GETTEXTLEN,
    .find_prefix = LB_FINDSTRING,
    .find_exact = LB_FINDSTRINGEXACT,
    .get_item_data = LB_GETITEMDATA,
    .set_item_data = LB_SETITEMDATA,
};

struct ListBoxState : ControlState {
    explicit ListBoxState(bool sorted) : model(sorted) {}
    ListModel model;
    int top = 0;

    void Describe(const Window&, WindowNode& node) const override {
        node.kind = "listbox";
        node.items = model.Texts();
        node.selection = model.selection();
    }
};

// A selection made by the user: reported with LBN_SELCHANGE when the style asks for it.
void UserSelect(HWND hwnd, const Window& w, ListBoxState& s, int index) {
    // An index past either end, or the item already selected, changes nothing, so choosing the
    // current item again sends no LBN_SELCHANGE.
    if (index < 0 || index >= s.model.Count() || index == s.model.selection()) {
        return;
    }
    s.model.set_selection(index);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (w.style & LBS_NOTIFY) {
        NotifyParent(hwnd, LBN_SELCHANGE);
    }
}

// Messages named in kListBoxQueries are answered from the model before the switch, so they never
// reach it.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    auto* s = ControlOf<ListBoxState>(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // Until WM_CREATE builds the state, every other message goes to the default procedure.
    if (s == nullptr && message != WM_CREATE) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (s != nullptr) {
        if (const auto answer =
                AnswerListQuery(s->model, kListBoxQueries, message, wparam, lparam)) {
            return *answer;
        }
    }
    // Read as a string for every message but used only by the string messages, which each check it
    // for null first.
    const auto text = reinterpret_cast<LPCWSTR>(lparam);
    switch (message) {
        case WM_CREATE:
            // The LBS_SORT choice is fixed here for the control's life, since the model keeps it
            // from construction.
            w->control = std::make_unique<ListBoxState>((w->style & LBS_SORT) != 0);
            return 0;
        case LB_ADDSTRING:
            if (text == nullptr) {
                return LB_ERR;
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            // With sorting, the returned index is where the text landed, not the count; for
            // example, adding "b" to "a","c" returns 1.
            return s->model.Add(text);
        case LB_INSERTSTRING: {
            if (text == nullptr) {
                return LB_ERR;
            }
            // wparam -1 converts back to -1 and means the end; an index past the end gives -1 from
            // Insert, answered as LB_ERR.
            const int index = s->model.Insert(static_cast<int>(wparam), text);
            InvalidateRect(hwnd, nullptr, TRUE);
            return index < 0 ? LB_ERR : index;
        }
        case LB_DELETESTRING: {
            // Delete gives the number of items left, or -1 for a bad index.
            const int left = s->model.Delete(static_cast<int>(wparam));
            InvalidateRect(hwnd, nullptr, TRUE);
            return left < 0 ? LB_ERR : left;
        }
        case LB_RESETCONTENT:
            s->model.Reset();
            // The first visible row goes back to the start with the items, so clicks map from row
            // 0 again.
            s->top = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return LB_OKAY;
        case LB_SETCURSEL: {
            const int index = static_cast<int>(wparam);
            // -1 clears the selection and still answers LB_ERR, so callers cannot tell a clear
            // from a bad index by the result.
            if (index == -1) {
                s->model.set_selection(-1);
                InvalidateRect(hwnd, nullptr, TRUE);
                return LB_ERR;
            }
            if (index < -1 || index >= s->model.Count()) {
                return LB_ERR;
            }
            s->model.set_selection(index);
            InvalidateRect(hwnd, nullptr, TRUE);
            return index;
        }
        case LB_SELECTSTRING: {
            if (text == nullptr) {
                return LB_ERR;
            }
            // The search starts after item wparam and wraps round; with three items and wparam 1
            // it tries 2, 0, then 1.
            const int found = s->model.FindPrefix(static_cast<int>(wparam), text);
            if (found < 0) {
                return LB_ERR;
            }
            s->model.set_selection(found);
            InvalidateRect(hwnd, nullptr, TRUE);
            return found;
        }
        case LB_GETTOPINDEX:
            return s->top;
        case LB_SETTOPINDEX:
            // An empty list still accepts row 0 through the max with 1; with 5 items, rows 0 to 4
            // are accepted.
            if (static_cast<int>(wparam) < 0 ||
                static_cast<int>(wparam) >= std::max(s->model.Count(), 1)) {
                return LB_ERR;
            }
            s->top = static_cast<int>(wparam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return LB_OKAY;
        case LB_GETITEMHEIGHT:
            return kListItemHeight;
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            // The y coordinate is signed, so a click above the client area gives a negative value
            // and is ignored; row = top + y / kListItemHeight.
            const int y = static_cast<short>(HIWORD(lparam));
            // SetFocus runs the parent's LBN_SETFOCUS handling, which may replace the control's
            // state, so the state is looked up again before s is used.
            if (y >= 0 && ControlOf<ListBoxState>(hwnd) == s) {
                UserSelect(hwnd, *w, *s, s->top + y / kListItemHeight);
            }
            return 0;
        }
        // Selects by index in wparam rather than by position, with the same focus and state check
        // as a click.
        case WM_PLATFORM_PICK:
            SetFocus(hwnd);
            if (ControlOf<ListBoxState>(hwnd) == s) {
                UserSelect(hwnd, *w, *s, static_cast<int>(wparam));
            }
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_DOWN) {
                UserSelect(hwnd, *w, *s, s->model.selection() + 1);
            } else if (wparam == VK_UP) {
                // From no selection (-1), both Down and Up select item 0; Up from item 0 stays at
                // 0, which UserSelect ignores.
                UserSelect(hwnd, *w, *s, std::max(s->model.selection() - 1, 0));
            }
            return 0;
        case WM_GETDLGCODE:
            // Asking for arrows keeps dialog navigation from taking Up and Down away from the
            // list.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, LBN_KILLFOCUS);
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wparam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            // WM_CTLCOLORLISTBOX is the color message of this control kind; DefWindowProcW answers
            // it with DefaultColors.
            PaintControl(hwnd, WM_CTLCOLORLISTBOX);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void RegisterListBoxClass() {
    AddClass({.name = u"ListBox", .proc = ListBoxProc, .system = true});
}

}  // namespace platform::user
