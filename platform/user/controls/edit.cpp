// The edit control: single-line and multi-line text entry.
//
// Typed text obeys the control's rules (ES_NUMBER, ES_READONLY, the text limit); text set by the
// program is taken as it is. Every change of the text, typed or set, is reported with EN_UPDATE
// and EN_CHANGE.
#include <algorithm>
#include <memory>

#include "../../gdi/gdi_internal.h"
#include "control.h"

namespace platform::user {
namespace {

// The character limit a new edit starts with, until EM_LIMITTEXT changes it.
constexpr std::size_t kDefaultLimit = 32767;
// Pixels between the text and the control's left and right edges.
constexpr int kTextMargin = 1;

// sel_end is the caret, and sel_start may lie on either side of it; code that edits the text
// orders the two first. modified is set by edits made through ReplaceSelection and cleared by
// WM_SETTEXT.
struct EditState : ControlState {
    std::u16string text;
    std::size_t sel_start = 0;
    std::size_t sel_end = 0;
    std::size_t limit = kDefaultLimit;
    // 0 shows the text as it is. Any other value replaces every character in Describe and in the
    // width check.
    WCHAR password_char = 0;
    bool modified = false;

    void Describe(const Window& w, WindowNode& node) const override {
        node.kind = "edit";
        node.text = password_char != 0 ? std::u16string(text.size(), password_char) : text;
        const DWORD align = w.style & (ES_CENTER | ES_RIGHT);
        node.align = align == ES_CENTER  ? TextAlign::Center
                     : align == ES_RIGHT ? TextAlign::Right
                                         : TextAlign::Left;
        node.multiline = (w.style & ES_MULTILINE) != 0;
    }
};

bool Multiline(const Window& w) {
    return (w.style & ES_MULTILINE) != 0;
}

// EN_CHANGE is sent only if the window is still alive after the parent has handled EN_UPDATE.
void Changed(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) {
        NotifyParent(hwnd, EN_CHANGE);
    }
}

// Whether a single-line edit that does not scroll sideways shows all of `text`: typing stops
// where the next character would run past its right edge. A password shows its characters.
bool Shows(const Window& w, const EditState& s, std::u16string_view text) {
    // Multi-line fields and fields that scroll sideways never limit typing by width.
    if (Multiline(w) || (w.style & ES_AUTOHSCROLL)) {
        return true;
    }
    // The usable width is the control's width less both margins, and never below 0.
    const int width = std::max(Width(w.rect) - 2 * kTextMargin, 0);
    const gdi::Metrics metrics = gdi::MetricsOf(w.font);
    if (s.password_char != 0) {
        return gdi::TextWidth(std::u16string(text.size(), s.password_char), metrics) <= width;
    }
    return gdi::TextWidth(text, metrics) <= width;
}

// Replaces the selection with typed or pasted text, within the limit. False when nothing fit.
bool ReplaceSelection(HWND hwnd, EditState& s, std::u16string_view insert) {
    const std::size_t start = std::min(s.sel_start, s.sel_end);
    const std::size_t end = std::max(s.sel_start, s.sel_end);
    const std::size_t kept = s.text.size() - (end - start);
    // For example, with a limit of 5, text "abcd" and the caret at 4, inserting "xyz" keeps 4
    // characters and leaves room 1. The result is "abcdx", followed by EN_MAXTEXT because the rest
    // was cut.
    const std::size_t room = s.limit > kept ? s.limit - kept : 0;
    std::size_t fits = std::min(insert.size(), room);
    if (const Window* w = Find(hwnd); w != nullptr) {
        auto with = [&](std::size_t n) {
            std::u16string text = s.text;
            text.replace(start, end - start, insert.substr(0, n));
            return text;
        };
        // Drops characters from the end of the insert one at a time until the whole resulting text
        // fits the width, building a new candidate string on each step.
        while (fits > 0 && !Shows(*w, s, with(fits))) {
            --fits;
        }
    }
    const bool cut = insert.size() > fits;
    insert = insert.substr(0, fits);
    // Nothing fits and nothing is selected, so the text is unchanged. An empty insert over a
    // selection still deletes it, as Backspace and Delete rely on.
    if (insert.empty() && start == end) {
        if (cut) {
            NotifyParent(hwnd, EN_MAXTEXT);
        }
        return false;
    }
    s.text.replace(start, end - start, insert);
    s.sel_start = s.sel_end = start + insert.size();
    s.modified = true;
    Changed(hwnd);
    // EN_MAXTEXT follows the change notifications, and only if the window survived them.
    if (cut && IsWindow(hwnd)) {
        NotifyParent(hwnd, EN_MAXTEXT);
    }
    return true;
}

void TypeCharacter(HWND hwnd, const Window& w, EditState& s, WCHAR c) {
    // Read-only fields ignore every typed character, Backspace included.
    if (w.style & ES_READONLY) {
        return;
    }
    if (c == u'\b') {
        // With no selection, Backspace selects the character before the caret and deletes it. With
        // a selection, it deletes the selection.
        if (s.sel_start == s.sel_end) {
            if (s.sel_start == 0) {
                return;
            }
            s.sel_start -= 1;
        }
        ReplaceSelection(hwnd, s, u"");
        return;
    }
    if (c == u'\r') {
        // Return inserts CR LF in multi-line fields and is ignored in single-line ones.
        if (Multiline(w)) {
            ReplaceSelection(hwnd, s, u"\r\n");
        }
        return;
    }
    // Any other control character is dropped.
    if (c < 0x20) {
        return;
    }
    if ((w.style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        return;  // only digits can be typed
    }
    // Only ASCII letters change case.
    if ((w.style & ES_UPPERCASE) && c >= u'a' && c <= u'z') {
        c = static_cast<WCHAR>(c - u'a' + u'A');
    } else if ((w.style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') {
        c = static_cast<WCHAR>(c - u'A' + u'a');
    }
    ReplaceSelection(hwnd, s, std::u16string_view(&c, 1));
}

// A start of -1 only collapses the selection onto the caret. An end that is negative or past the
// text becomes the text's end, and the start is clamped to the text's length. The start is not
// ordered against the end. For example, (0, -1) selects all the text.
void SetSelection(EditState& s, LONG start, LONG end) {
    const auto size = static_cast<LONG>(s.text.size());
    if (start < 0) {
        // -1 removes the selection and leaves the caret where it was.
        s.sel_start = s.sel_end;
        return;
    }
    if (end < 0 || end > size) {
        end = size;
    }
    start = std::min(start, size);
    s.sel_start = static_cast<std::size_t>(start);
    s.sel_end = static_cast<std::size_t>(end);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    auto* s = ControlOf<EditState>(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (s == nullptr && message != WM_CREATE) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    switch (message) {
        case WM_CREATE: {
            auto state = std::make_unique<EditState>();
            // The text given at creation becomes the initial text. A password character is set
            // only for single-line fields with ES_PASSWORD.
            state->text = w->text;
            if ((w->style & ES_PASSWORD) && !Multiline(*w)) {
                state->password_char = u'*';
            }
            w->control = std::move(state);
            return 0;
        }
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<LPCWSTR>(lparam);
            // Text set by the program ignores the limit and the width. The caret goes to 0 and
            // modified is cleared, but EN_UPDATE and EN_CHANGE are still sent.
            s->text = text != nullptr ? text : u"";
            s->sel_start = s->sel_end = 0;
            s->modified = false;
            Changed(hwnd);
            return TRUE;
        }
        case WM_GETTEXT:
            return CopyTextOut(s->text, wparam, lparam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(s->text.size());
        case WM_CHAR:
            TypeCharacter(hwnd, *w, *s, static_cast<WCHAR>(wparam));
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_DELETE && !(w->style & ES_READONLY)) {
                // With no selection, Delete selects the character after the caret. At the end of
                // the text nothing is selected, so nothing changes.
                if (s->sel_start == s->sel_end && s->sel_end < s->text.size()) {
                    s->sel_end += 1;
                }
                ReplaceSelection(hwnd, *s, u"");
            } else if (wparam == VK_LEFT && s->sel_end > 0) {
                s->sel_start = s->sel_end = s->sel_end - 1;
            } else if (wparam == VK_RIGHT && s->sel_end < s->text.size()) {
                s->sel_start = s->sel_end = s->sel_end + 1;
            }
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            // SetFocus can run handlers that destroy the window or replace its state, so the caret
            // is moved only if the same state is still attached.
            if (ControlOf<EditState>(hwnd) == s) {
                s->sel_start = s->sel_end = s->text.size();
            }
            return 0;
        case EM_LIMITTEXT:
            // Zero sets the largest limit for the field's kind.
            s->limit = wparam != 0 ? static_cast<std::size_t>(wparam)
                                   : (Multiline(*w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(s->limit);
        case EM_SETPASSWORDCHAR:
            if (Multiline(*w)) {
                return 0;
            }
            s->password_char = static_cast<WCHAR>(wparam);
            // The ES_PASSWORD style bit follows the character: set for a nonzero one, cleared for
            // 0.
            w->style = wparam != 0 ? (w->style | ES_PASSWORD) : (w->style & ~ES_PASSWORD);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return s->password_char;
        case EM_SETSEL:
            SetSelection(*s, static_cast<LONG>(wparam), static_cast<LONG>(lparam));
            return 0;
        case EM_GETSEL: {
            const auto start = static_cast<DWORD>(std::min(s->sel_start, s->sel_end));
            const auto end = static_cast<DWORD>(std::max(s->sel_start, s->sel_end));
            if (auto* out = reinterpret_cast<DWORD*>(wparam); out != nullptr) {
                *out = start;
            }
            if (auto* out = reinterpret_cast<DWORD*>(lparam); out != nullptr) {
                *out = end;
            }
            // The out-pointers receive the full ordered positions, while the return value clamps
            // each one to 16 bits.
            return MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
        }
        case EM_REPLACESEL: {
            const auto* text = reinterpret_cast<LPCWSTR>(lparam);
            // Goes through the same limit and width rules as typing; ES_READONLY is not checked
            // here.
            ReplaceSelection(hwnd, *s, text != nullptr ? text : u"");
            return 0;
        }
        case EM_GETMODIFY:
            return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            s->modified = wparam != 0;
            return 0;
        case EM_CANUNDO:
            return FALSE;
        case EM_SETREADONLY:
            w->style = wparam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case EM_GETLINECOUNT:
            if (!Multiline(*w)) {
                return 1;
            }
            // Counts lines as the number of line feeds plus one.
            return 1 + std::count(s->text.begin(), s->text.end(), u'\n');
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            const auto* msg = reinterpret_cast<const MSG*>(lparam);
            // A multi-line field with ES_WANTRETURN asks for the Return key, so the dialog does
            // not take it.
            if (Multiline(*w) && (w->style & ES_WANTRETURN) && msg != nullptr &&
                msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
                code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WM_SETFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wparam);
            // A nonzero lparam asks for a repaint with the new font.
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
            // Read-only and disabled edits are drawn like statics.
            PaintControl(hwnd, (w->style & (ES_READONLY | WS_DISABLED)) ? WM_CTLCOLORSTATIC
                                                                        : WM_CTLCOLOREDIT);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void RegisterEditClass() {
    AddClass({.name = u"Edit", .proc = EditProc, .system = true});
}

}  // namespace platform::user
