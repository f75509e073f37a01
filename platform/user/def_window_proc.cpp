// What a window does with a message its own procedure leaves to the platform.
#include "platform/gdi.h"
#include "window.h"

using namespace platform::user;

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    // An unknown handle answers 0 for every message.
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_SETTEXT: {
            auto* text = reinterpret_cast<LPCWSTR>(lparam);
            // A null string clears the text instead of failing.
            w->text = text != nullptr ? text : u"";
            return TRUE;
        }
        case WM_GETTEXT:
            // wparam is the buffer size and lparam the buffer.
            return CopyTextOut(w->text, wparam, lparam);
        case WM_GETTEXTLENGTH:
            // The length counts UTF-16 code units.
            return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            // The paint is begun and ended with nothing drawn, so a window without its own
            // painting still answers the request.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Nonzero tells the caller the background counts as erased; a class without a
            // background answers 0.
            return w->window_class->background != nullptr ? 1 : 0;
        case WM_WINDOWPOSCHANGED: {
            const auto* wp = reinterpret_cast<const WINDOWPOS*>(lparam);
            if (wp == nullptr) {
                return 0;
            }
            if ((wp->flags & SWP_NOMOVE) == 0) {
                // MAKELPARAM packs x in the low word and y in the high word, as WM_MOVE handlers
                // read them.
                SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
            }
            // The WM_MOVE handler may destroy the window, so WM_SIZE is sent only if it still
            // exists.
            if ((wp->flags & SWP_NOSIZE) == 0 && IsWindow(hwnd)) {
                SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(wp->cx, wp->cy));
            }
            return 0;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // The device context from wparam is handed to DefaultColors together with the control
            // kind the message names.
            return reinterpret_cast<LRESULT>(DefaultColors(reinterpret_cast<HDC>(wparam), message));
        case WM_ACTIVATE:
            // Any activation except WA_INACTIVE gives the keyboard focus to the window.
            if (LOWORD(wparam) != WA_INACTIVE) {
                SetFocus(hwnd);
            }
            return 0;
        default:
            return 0;
    }
}
