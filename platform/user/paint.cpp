// WM_PAINT bookkeeping: which windows need painting, the device context of one paint, and the
// colour queries controls make while they paint.
//
// The update region is always the whole window. A paint that starts with BeginPaint replaces
// the window's record of what was drawn on it (drawing through GetDC adds to it).
#include "../gdi/gdi_internal.h"
#include "window.h"

namespace platform::user {
namespace {

// Paints only windows marked by InvalidateRect, then visits every child whether or not the parent
// needed painting. A window that is not visible on the screen returns at once, so its children are
// skipped too. The flags are cleared after WM_PAINT returns, even if the handler never called
// BeginPaint, so the window is not painted again until it is invalidated. The loop walks a copy of
// the child list, so a paint handler that creates or destroys children does not disturb it.
void PaintNow(HWND hwnd) {
    WindowPtr w = Hold(hwnd);
    if (!w || !VisibleOnScreen(hwnd)) {
        return;
    }
    if (w->needs_paint) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        w->needs_paint = false;
        w->needs_erase = false;
    }
    for (HWND child : std::vector<HWND>(w->children)) {
        PaintNow(child);
    }
}

// System colour indices, for GetSysColor and GetSysColorBrush, of the text and background a
// control has by default.
struct ColorDefaults {
    int text;
    int background;
};

// Any message not listed falls to the static colours, including WM_CTLCOLORSTATIC and
// WM_CTLCOLORDLG.
ColorDefaults DefaultsFor(UINT ctlcolor) {
    switch (ctlcolor) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return {COLOR_WINDOWTEXT, COLOR_WINDOW};
        case WM_CTLCOLORBTN:
            return {COLOR_BTNTEXT, COLOR_BTNFACE};
        case WM_CTLCOLORSCROLLBAR:
            return {COLOR_WINDOWTEXT, COLOR_SCROLLBAR};
        default:  // statics, dialogs, message boxes
            return {COLOR_STATICTEXT, COLOR_STATIC};
    }
}

}  // namespace

// Puts the default text and background colours for this kind of control into the DC and returns
// the matching system brush. The DC's background mode is left as it is.
HBRUSH DefaultColors(HDC dc, UINT ctlcolor) {
    const ColorDefaults d = DefaultsFor(ctlcolor);
    SetTextColor(dc, GetSysColor(d.text));
    SetBkColor(dc, GetSysColor(d.background));
    return GetSysColorBrush(d.background);
}

// Asks the parent for the control's colours, or asks the window itself for WM_CTLCOLORDLG or when
// it has no parent. It then records what the control will paint with in the window's colors. That
// record is reset when it equals the defaults, so only windows with changed colours carry one. The
// brush from the handler is returned as is, or null for an unknown window.
HBRUSH QueryColors(HWND hwnd, HDC dc, UINT ctlcolor) {
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    HWND asked = ctlcolor == WM_CTLCOLORDLG || w->parent == nullptr ? hwnd : w->parent;
    auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(
        asked, ctlcolor, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    // The handler may have destroyed the window, so the pointer from before the message is not
    // reused.
    w = Find(hwnd);
    const gdi::DeviceContext* d = gdi::FindDc(dc);
    if (w == nullptr || d == nullptr) {
        return brush;
    }
    const ColorDefaults defaults = DefaultsFor(ctlcolor);
    // The background is the colour of the returned brush. When the handler returned no brush whose
    // colour is known, it is the default background.
    const COLORREF background = gdi::BrushColor(brush).value_or(GetSysColor(defaults.background));
    Colors colors;
    colors.text = d->state.text;
    colors.background = background;
    // In TRANSPARENT mode text shows over the control's background, so only OPAQUE mode makes the
    // DC's background colour count. For example, a handler that only sets a red text colour gives
    // text red on the default background, which differs from the standard set and is kept.
    colors.text_background = d->state.mode == OPAQUE ? d->state.background : background;
    const Colors standard{GetSysColor(defaults.text), GetSysColor(defaults.background),
                          GetSysColor(defaults.background)};
    if (colors == standard) {
        w->colors.reset();
    } else {
        w->colors = colors;
    }
    return brush;
}

}  // namespace platform::user

using namespace platform::user;

// Opens a paint over the whole window: both pending flags are cleared and the window's record of
// painted operations is emptied, so this paint replaces it. The DC is made as a paint DC, which
// EndPaint requires. fErase is TRUE only when an erase was pending and the WM_ERASEBKGND handler
// returned 0. Otherwise the zeroed struct leaves it FALSE.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (paint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool erase = w->needs_erase;
    w->needs_paint = false;
    w->needs_erase = false;
    w->painted.clear();
    HDC dc = platform::gdi::NewDc(hwnd, true);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = {0, 0, Width(w->rect), Height(w->rect)};
    if (erase) {
        paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

// Frees only a paint DC that belongs to this window. A DC from GetDC or from another window's
// paint gives FALSE without being freed. The paint flags are not touched here.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) {
        return FALSE;
    }
    const platform::gdi::DeviceContext* d = platform::gdi::FindDc(paint->hdc);
    if (d == nullptr || !d->paint || d->hwnd != hwnd) {
        return FALSE;
    }
    return platform::gdi::FreeDc(paint->hdc) ? TRUE : FALSE;
}

// The rectangle is ignored; the whole window becomes invalid. A null handle invalidates every
// top-level window's tree. A requested erase stays pending until a paint or ValidateRect clears
// it, even if later calls pass FALSE.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
    if (hwnd == nullptr) {
        for (HWND top : TopLevelWindows()) {
            InvalidateTree(top, erase != FALSE);
        }
        return TRUE;
    }
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    w->needs_paint = true;
    w->needs_erase = w->needs_erase || erase != FALSE;
    return TRUE;
}

// Clears both flags whatever rectangle is given.
BOOL ValidateRect(HWND hwnd, const RECT*) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    w->needs_paint = false;
    w->needs_erase = false;
    return TRUE;
}

// Sends any pending WM_PAINT to the window and its descendants before returning.
BOOL UpdateWindow(HWND hwnd) {
    if (FindOrFail(hwnd) == nullptr) {
        return FALSE;
    }
    PaintNow(hwnd);
    return TRUE;
}
