/*
 * Paints a control by querying colours from its parent with the given WM_CTLCOLOR message between
 * BeginPaint and EndPaint.
 */
#include "control.h"

namespace platform::user {

void PaintControl(HWND hwnd, UINT ctlcolor) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr) {
        return;
    }
    if (Window* w = Find(hwnd); w != nullptr && w->parent != nullptr) {
        QueryColors(hwnd, dc, ctlcolor);
    }
    EndPaint(hwnd, &ps);
}

}  // namespace platform::user
