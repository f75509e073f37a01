// Device contexts: the state drawing uses (font, brush, colours, background mode) and its stack.
#include <memory>

#include "../user/window.h"
#include "gdi_internal.h"

namespace platform::gdi {

// Adds a new DeviceContext to the shared GDI object table and returns its handle. ReleaseDC
// refuses contexts made with paint set.
HDC NewDc(HWND hwnd, bool paint) {
    return static_cast<HDC>(AddGdiObject(std::make_unique<DeviceContext>(hwnd, paint)));
}

DeviceContext* FindDc(HDC dc) {
    return FindGdiObjectAs<DeviceContext>(dc);
}

// Checks that the handle is a device context first, so FreeDc never removes a font or a brush.
bool FreeDc(HDC dc) {
    return FindDc(dc) != nullptr && RemoveGdiObject(dc);
}

namespace {

// Lookup used by the public calls: a handle that is not a live device context sets
// ERROR_INVALID_HANDLE and gives null.
DeviceContext* DcOrFail(HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (d == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return d;
}

}  // namespace
}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

// A null window gives a screen context. A non-null handle that names no window gives null.
HDC GetDC(HWND hwnd) {
    if (hwnd != nullptr && user::FindOrFail(hwnd) == nullptr) {
        return nullptr;
    }
    return NewDc(hwnd, false);
}

// Returns 1 only for a GetDC context released with the window it was got for. A paint context, or
// a different window, returns 0 and leaves the context alive.
int ReleaseDC(HWND hwnd, HDC dc) {
    DeviceContext* d = FindDc(dc);
    if (d == nullptr || d->paint || d->hwnd != hwnd) {
        return 0;
    }
    return FreeDc(dc) ? 1 : 0;
}

// Pushes a copy of the whole state and returns the new depth, 1 for the first save. That depth is
// the level RestoreDC accepts.
int SaveDC(HDC dc) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return 0;
    }
    d->saved.push_back(d->state);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return FALSE;
    }
    const int depth = static_cast<int>(d->saved.size());
    // Negative levels count back from the top. With a depth of 3, -1 gives 3 and -3 gives 1, while
    // -4 gives 0 and is refused. Restoring level L brings back that copy and drops it and every
    // save above it, leaving a depth of L-1.
    const int level = saved < 0 ? depth + saved + 1 : saved;
    if (saved == 0 || level < 1 || level > depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    d->state = d->saved[static_cast<std::size_t>(level - 1)];
    d->saved.resize(static_cast<std::size_t>(level - 1));
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return nullptr;
    }
    // Only fonts and brushes are held. A null slot stands for the stock default, so the previous
    // object is reported as SYSTEM_FONT or WHITE_BRUSH when nothing was selected, as
    // GetCurrentObject does.
    if (FindGdiObjectAs<FontObject>(object) != nullptr) {
        HGDIOBJ previous = d->state.font != nullptr ? d->state.font : GetStockObject(SYSTEM_FONT);
        d->state.font = static_cast<HFONT>(object);
        return previous;
    }
    if (FindGdiObjectAs<BrushObject>(object) != nullptr) {
        HGDIOBJ previous = d->state.brush != nullptr ? d->state.brush : GetStockObject(WHITE_BRUSH);
        d->state.brush = static_cast<HBRUSH>(object);
        return previous;
    }
    // Bitmaps need a memory context and pens a line to draw: neither exists here.
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return nullptr;
    }
    switch (type) {
        case OBJ_FONT:
            return d->state.font != nullptr ? d->state.font : GetStockObject(SYSTEM_FONT);
        case OBJ_BRUSH:
            return d->state.brush != nullptr ? d->state.brush : GetStockObject(WHITE_BRUSH);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = d->state.text;
    // Only the three RGB bytes are kept; the top byte is dropped.
    d->state.text = color & 0x00FFFFFF;
    return previous;
}

COLORREF GetTextColor(HDC dc) {
    DeviceContext* d = DcOrFail(dc);
    return d == nullptr ? CLR_INVALID : d->state.text;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = d->state.background;
    d->state.background = color & 0x00FFFFFF;
    return previous;
}

COLORREF GetBkColor(HDC dc) {
    DeviceContext* d = DcOrFail(dc);
    return d == nullptr ? CLR_INVALID : d->state.background;
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = DcOrFail(dc);
    if (d == nullptr) {
        return 0;
    }
    // Only TRANSPARENT and OPAQUE are accepted. 0 is returned both for a bad handle and for a bad
    // mode.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int previous = d->state.mode;
    d->state.mode = mode;
    return previous;
}

int GetBkMode(HDC dc) {
    DeviceContext* d = DcOrFail(dc);
    return d == nullptr ? 0 : d->state.mode;
}
