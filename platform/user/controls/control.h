// What the control classes share.
#pragma once

#include "../window.h"

namespace platform::user {

// The state a control keeps, or null when hwnd is not a live control of that class.
template <typename T>
T* ControlOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w == nullptr ? nullptr : dynamic_cast<T*>(w->control.get());
}

// A control's WM_PAINT: it asks its parent for colours with `ctlcolor` (WM_CTLCOLORSTATIC ...),
// as every control does while painting.
void PaintControl(HWND hwnd, UINT ctlcolor);

// Item height of list boxes and of the lists of combo boxes, in pixels.
inline constexpr int kListItemHeight = 13;

}  // namespace platform::user
