// WM_PAINT bookkeeping: which windows need painting, and the device context of one paint.
//
// Nothing is drawn yet; a paint's device context only marks that the window was painted.
#include <memory>

#include "platform/gdi_object.h"
#include "window.h"

namespace platform::user {
namespace {

class PaintContext : public GdiObject {
  public:
    explicit PaintContext(HWND hwnd) : hwnd_(hwnd) {}
    HWND hwnd() const { return hwnd_; }

  private:
    HWND hwnd_;
};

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

}  // namespace
}  // namespace platform::user

using namespace platform::user;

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
    auto dc = static_cast<HDC>(platform::AddGdiObject(std::make_unique<PaintContext>(hwnd)));
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = {0, 0, Width(w->rect), Height(w->rect)};
    if (erase) {
        paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) {
        return FALSE;
    }
    return platform::RemoveGdiObject(paint->hdc) ? TRUE : FALSE;
}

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

BOOL ValidateRect(HWND hwnd, const RECT*) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    w->needs_paint = false;
    w->needs_erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (FindOrFail(hwnd) == nullptr) {
        return FALSE;
    }
    PaintNow(hwnd);
    return TRUE;
}
