// The static control: text, icon or bitmap.
#include <memory>

#include "../../gdi/gdi_internal.h"
#include "control.h"
#include "platform/host/resources.h"

namespace platform::user {
namespace {

// Only the type bits; SS_NOPREFIX, SS_NOTIFY and SS_CENTERIMAGE are separate flags tested on their
// own.
DWORD TypeOf(const Window& w) {
    return w.style & SS_TYPEMASK;
}

// Text statics break their text at blanks to fit their width, as DrawTextW does, except the
// simple and the no-wrap kinds, which show one line per line of text.
void DescribeLines(const Window& w, WindowNode& node) {
    // Icon, bitmap and any other type, as well as empty text, leave the node without lines.
    const DWORD type = TypeOf(w);
    if (w.text.empty() || (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT &&
                           type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)) {
        return;
    }
    const std::u16string shown = (w.style & SS_NOPREFIX) ? w.text : gdi::StripPrefixes(w.text);
    // SS_SIMPLE keeps one line, SS_LEFTNOWORDWRAP breaks only where the text does, and left,
    // center and right wrap at blanks within the width.
    const UINT format = type == SS_SIMPLE           ? DT_SINGLELINE
                        : type == SS_LEFTNOWORDWRAP ? 0u
                                                    : static_cast<UINT>(DT_WORDBREAK);
    const gdi::Metrics metrics = gdi::MetricsOf(w.font);
    node.lines = gdi::BreakLines(shown, Width(w.rect), format, metrics);
    // Each width is measured with the metrics used for breaking, so line_widths[i] belongs to
    // lines[i].
    for (const auto& line : node.lines) {
        node.line_widths.push_back(gdi::TextWidth(line, metrics));
    }
}

struct StaticState : ControlState {
    HANDLE image = nullptr;
    int image_id = 0;        // the resource it was loaded from, when known
    // Decides whether WM_DESTROY frees the image; an image handed in by STM_SETIMAGE or
    // STM_SETICON is never freed here.
    bool own_image = false;  // loaded by the control itself from its template

    void Describe(const Window& w, WindowNode& node) const override {
        node.kind = "static";
        const DWORD type = TypeOf(w);
        node.no_prefix = (w.style & SS_NOPREFIX) != 0;
        if (type != SS_ICON && type != SS_BITMAP) {
            // Any text type other than SS_CENTER or SS_RIGHT, SS_SIMPLE included, is described as
            // left-aligned.
            node.align = type == SS_CENTER  ? TextAlign::Center
                         : type == SS_RIGHT ? TextAlign::Right
                                            : TextAlign::Left;
            DescribeLines(w, node);
            return;
        }
        ImageRef ref;
        ref.kind = type == SS_ICON ? "icon" : "bitmap";
        ref.id = image_id;
        // The size is known only when the handle resolves to pixels; otherwise the reference keeps
        // its kind and id with no size.
        const resources::Image* pixels = type == SS_ICON
                                             ? IconFromHandle(static_cast<HICON>(image))
                                             : BitmapFromHandle(static_cast<HBITMAP>(image));
        if (pixels != nullptr) {
            ref.width = pixels->width;
            ref.height = pixels->height;
        }
        // A template image that failed to load still has its id, so the node shows the image by id
        // without a size.
        if (image != nullptr || image_id != 0) {
            node.image = ref;
        }
    }
};

// Image statics take the size of their image, as the platform sizes them.
void FitToImage(HWND hwnd, const Window& w, HANDLE image) {
    // With SS_CENTERIMAGE the control keeps its own size and the image is centered in it.
    if (image == nullptr || (w.style & SS_CENTERIMAGE)) {
        return;
    }
    const resources::Image* pixels = TypeOf(w) == SS_ICON
                                         ? IconFromHandle(static_cast<HICON>(image))
                                         : BitmapFromHandle(static_cast<HBITMAP>(image));
    if (pixels != nullptr) {
        // Only the size changes; the position and z-order are kept and the window is not
        // activated.
        SetWindowPos(hwnd, nullptr, 0, 0, pixels->width, pixels->height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool TypeMatches(const Window& w, WPARAM image_type) {
    const DWORD type = TypeOf(w);
    if (image_type == IMAGE_BITMAP) {
        return type == SS_BITMAP;
    }
    // IMAGE_CURSOR counts as an icon; any other image type matches no static.
    if (image_type == IMAGE_ICON || image_type == IMAGE_CURSOR) {
        return type == SS_ICON;
    }
    return false;
}

// On a type mismatch nothing changes and 0 is returned; otherwise the previous handle is returned
// to the caller.
LRESULT SetImage(HWND hwnd, Window& w, StaticState& s, WPARAM type, HANDLE image) {
    if (!TypeMatches(w, type)) {
        return 0;
    }
    HANDLE previous = s.image;
    s.image = image;
    // The id is 0 when the handle did not come from a known resource.
    s.image_id = ResourceIdOfImage(image);
    s.own_image = false;
    FitToImage(hwnd, w, image);
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    auto* s = ControlOf<StaticState>(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (s == nullptr && message != WM_CREATE) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    switch (message) {
        case WM_CREATE: {
            auto state = std::make_unique<StaticState>();
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            const DWORD type = TypeOf(*w);
            if ((type == SS_ICON || type == SS_BITMAP) && cs != nullptr) {
                // A nonzero ordinal from the window name is loaded by number; otherwise the name
                // string is used, and an empty name loads nothing.
                const int ordinal = NameOrdinal(cs->lpszName);
                LPCWSTR name = ordinal != 0 ? MAKEINTRESOURCEW(ordinal) : cs->lpszName;
                if (name != nullptr && (ordinal != 0 || name[0] != 0)) {
                    state->image = type == SS_ICON
                                       ? static_cast<HANDLE>(LoadIconW(cs->hInstance, name))
                                       : static_cast<HANDLE>(LoadBitmapW(cs->hInstance, name));
                    state->image_id = ordinal;
                    state->own_image = state->image != nullptr;
                }
            }
            // The handle is copied out before the state is moved into the window, after which
            // state is empty.
            HANDLE image = state->image;
            w->control = std::move(state);
            FitToImage(hwnd, *w, image);
            return 0;
        }
        case WM_DESTROY:
            // Only an image the control loaded itself is freed, with DestroyIcon for icons and
            // DeleteObject for bitmaps.
            if (s->own_image && s->image != nullptr) {
                if (TypeOf(*w) == SS_ICON) {
                    DestroyIcon(static_cast<HICON>(s->image));
                } else {
                    DeleteObject(s->image);
                }
                s->image = nullptr;
            }
            return 0;
        case STM_SETIMAGE:
            return SetImage(hwnd, *w, *s, wparam, reinterpret_cast<HANDLE>(lparam));
        case STM_GETIMAGE:
            return TypeMatches(*w, wparam) ? reinterpret_cast<LRESULT>(s->image) : 0;
        case STM_SETICON:
            // STM_SETICON carries the handle in wparam and always means an icon.
            return SetImage(hwnd, *w, *s, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam));
        case STM_GETICON:
            return TypeOf(*w) == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
        case WM_SETTEXT:
            // DefWindowProcW stores the text; the repaint then shows it, and the answer is TRUE
            // whatever the text.
            DefWindowProcW(hwnd, message, wparam, lparam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            // Clicks reach the parent as STN_CLICKED only with SS_NOTIFY.
            if (w->style & SS_NOTIFY) {
                NotifyParent(hwnd, STN_CLICKED);
            }
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wparam);
            // lparam is the redraw flag: nonzero repaints now, zero waits for the next paint.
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
            PaintControl(hwnd, WM_CTLCOLORSTATIC);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void RegisterStaticClass() {
    AddClass({.name = u"Static", .proc = StaticProc, .system = true});
}

}  // namespace platform::user
