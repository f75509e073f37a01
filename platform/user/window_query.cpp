// Reading and changing a window's attributes: relations, window data, text and rectangles.
#include <algorithm>

#include "thread_state.h"
#include "window.h"

using namespace platform::user;

namespace {

// The dialog data slot an offset names: DWL_* offsets for 32-bit access, DWLP_* for pointers.
LONG_PTR* DialogSlot(Window& w, int index, bool pointer_sized, bool& is_proc) {
    // is_proc is cleared before any early return, so a caller that gets nullptr never acts on a
    // value left over from an earlier call.
    is_proc = false;
    if (!w.dialog) {
        return nullptr;
    }
    // One index selects different slots depending on access width: pointer-sized callers are
    // matched against the DWLP_* offsets and 32-bit callers against the DWL_* offsets.
    const int proc_offset = pointer_sized ? DWLP_DLGPROC : DWL_DLGPROC;
    const int user_offset = pointer_sized ? DWLP_USER : DWL_USER;
    // The message-result offset is matched the same way for both access widths.
    if (index == DWLP_MSGRESULT) {
        return &w.dialog->msg_result;
    }
    if (index == user_offset) {
        return &w.dialog->user;
    }
    // For the procedure offset the non-null pointer only signals a match; GetLong and SetLong
    // check is_proc and then read or write dialog->proc instead of the slot.
    if (index == proc_offset) {
        is_proc = true;
        return &w.dialog->msg_result;  // not used for the procedure itself
    }
    return nullptr;
}

// Returns 0 both for an unknown handle (FindOrFail sets the error) and for an unknown index
// (ERROR_INVALID_INDEX), so a 0 result cannot be told apart from a stored zero without checking
// the last error.
LONG_PTR GetLong(HWND hwnd, int index, bool pointer_sized) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT:
            // Reports the parent when there is one, otherwise the owner; a top-level window with
            // no owner gives 0.
            return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
        case GWL_ID:
            return static_cast<LONG_PTR>(w->id);
        case GWL_STYLE:
            // The style is narrowed to LONG before widening to LONG_PTR, so a style with its top
            // bit set comes back negative in the pointer-sized result.
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->ex_style);
        case GWL_USERDATA:
            return w->user_data;
        default:
            break;
    }
    bool is_proc = false;
    // A negative index that matched no case above never reaches the dialog slots and fails as an
    // invalid index.
    LONG_PTR* slot = index >= 0 ? DialogSlot(*w, index, pointer_sized, is_proc) : nullptr;
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return is_proc ? reinterpret_cast<LONG_PTR>(w->dialog->proc) : *slot;
}

// Mirrors GetLong and returns the previous value. GWL_HWNDPARENT has no case here, so setting it
// fails like any other unhandled negative index.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, bool pointer_sized) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is refused and proc is left unchanged.
            if (value == 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWL_ID:
            old = static_cast<LONG_PTR>(w->id);
            w->id = static_cast<UINT_PTR>(value);
            return old;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->ex_style);
            w->ex_style = static_cast<DWORD>(value);
            return old;
        case GWL_USERDATA:
            old = w->user_data;
            w->user_data = value;
            return old;
        default:
            break;
    }
    bool is_proc = false;
    LONG_PTR* slot = index >= 0 ? DialogSlot(*w, index, pointer_sized, is_proc) : nullptr;
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A procedure write goes to dialog->proc, not to the slot pointer DialogSlot returned.
    if (is_proc) {
        old = reinterpret_cast<LONG_PTR>(w->dialog->proc);
        w->dialog->proc = reinterpret_cast<DLGPROC>(value);
        return old;
    }
    old = *slot;
    *slot = value;
    return old;
}

}  // namespace

BOOL IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr ? TRUE : FALSE;
}

// The walk starts at w's parent, so a window is never its own child, and any ancestor up the
// parent chain counts, not only the direct parent.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr || parent == nullptr) {
        return FALSE;
    }
    return w->parent != nullptr && IsDescendant(parent, w->parent) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    // WS_CHILD is tested first. A window with neither WS_CHILD nor WS_POPUP reports no parent,
    // even when its parent or owner field is set.
    if (w->style & WS_CHILD) {
        return w->parent;
    }
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (relation == GW_OWNER) {
        return w->owner;
    }
    if (relation == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    // The sibling list is copied, so the search runs on a snapshot. Top-level windows take their
    // siblings from the z-order list.
    std::vector<HWND> siblings;
    if (Window* parent = Find(w->parent); parent != nullptr) {
        siblings = parent->children;
    } else {
        siblings = TopLevelWindows();
    }
    // `it` is end() when hwnd is missing from the list; GW_HWNDNEXT and GW_HWNDPREV then return
    // null.
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.empty() ? nullptr : siblings.front();
        case GW_HWNDLAST:
            return siblings.empty() ? nullptr : siblings.back();
        case GW_HWNDNEXT:
            return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

// The 32-bit form matches dialog offsets against DWL_* and narrows the result to LONG.
LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetLong(hwnd, index, false));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetLong(hwnd, index, value, false));
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    return GetLong(hwnd, index, true);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return SetLong(hwnd, index, value, true);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (FindOrFail(hwnd) == nullptr) {
        return FALSE;
    }
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// The buffer is terminated before the handle is checked, so a call that fails on the handle still
// leaves an empty string.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
    if (buffer == nullptr || max <= 0) {
        return 0;
    }
    buffer[0] = 0;
    if (FindOrFail(hwnd) == nullptr) {
        return 0;
    }
    // The copying is done by the window procedure's WM_GETTEXT handling, and the result is
    // whatever that handler returns.
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    if (FindOrFail(hwnd) == nullptr) {
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// True only when WS_VISIBLE is set on the window and on every ancestor.
BOOL IsWindowVisible(HWND hwnd) {
    return VisibleOnScreen(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = FindOrFail(hwnd);
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// The rectangle comes from ScreenRectOf, so it is in screen coordinates even for a child window.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = ScreenRectOf(*w);
    return TRUE;
}

// The client area starts at 0,0 and has the size of w->rect, for example {10,20,250,340} gives
// {0,0,240,320}.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = {0, 0, Width(w->rect), Height(w->rect)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    // ClientOrigin adds up the left/top corners along the parent chain.
    POINT origin = ClientOrigin(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr || point == nullptr) {
        return FALSE;
    }
    // This is the inverse of ClientToScreen: the same origin is subtracted.
    POINT origin = ClientOrigin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    return WindowFromScreenPoint(point.x, point.y);
}
