// Creating and destroying windows, with the messages the platform sends on the way.
#include <algorithm>

#include "platform/host/screen.h"
#include "thread_state.h"
#include "window.h"
#include "device_windows.h"

namespace platform::user {
namespace {

// Only the current thread's timer list is searched, so this depends on destruction running on the
// window's own thread, which DestroyWindow checks before it gets here.
void KillTimersOf(HWND hwnd) {
    std::erase_if(CurrentThread().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

// Sends WM_DESTROY parent first, then down the tree, while Hold keeps the object alive through the
// handlers; each child is marked `destroying` first, so a DestroyWindow call on it from inside a
// handler returns TRUE at once instead of starting over.
void SendDestroy(HWND hwnd) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        return;
    }
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // The children as they are after WM_DESTROY, which may have created or destroyed some.
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        // Find skips children that an earlier handler already removed from the table.
        if (Window* c = Find(child); c != nullptr) {
            c->destroying = true;
            SendDestroy(child);
        }
    }
}

// Removes the tree bottom up, children before their parent, the reverse of SendDestroy, and clears
// the thread's capture, focus and active handles so none of them names a removed window.
void Forget(HWND hwnd) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        return;
    }
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        Forget(child);
    }
    KillTimersOf(hwnd);
    ThreadState& ts = CurrentThread();
    if (ts.capture == hwnd) {
        ts.capture = nullptr;
    }
    if (ts.focus == hwnd) {
        ts.focus = nullptr;
    }
    if (ts.active == hwnd) {
        ts.active = nullptr;
    }
    // Set while `w` is still held, so callers keeping a WindowPtr, such as SetWindowPos after its
    // messages, can see the window is gone.
    w->destroyed = true;
    RemoveWindow(hwnd);
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

// Fails with a last error for an unknown class, a bad parent or a child without one; otherwise the
// window is in the handle table before WM_CREATE, so the handler can use its handle, and WM_SIZE,
// WM_MOVE and the show follow.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    ThreadState& ts = CurrentThread();
    auto window_class = FindClass(class_name);
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if ((style & WS_CHILD) == 0) {
        TopLevelWindowComing();
        parent = LocalOwner(parent);
    }
    Window* parent_window = nullptr;
    if (parent != nullptr) {
        parent_window = FindOrFail(parent);
        if (parent_window == nullptr) {
            return nullptr;
        }
    } else if (style & WS_CHILD) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    auto w = std::make_shared<Window>();
    w->window_class = window_class;
    w->proc = window_class->proc;
    w->instance = instance;
    w->style = style & ~WS_VISIBLE;  // shown below, once it exists
    w->ex_style = ex_style;
    w->text = NameText(window_name);
    w->thread = std::this_thread::get_id();
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries the control id.
        w->id = reinterpret_cast<UINT_PTR>(menu);
    } else if (parent != nullptr) {
        // A top-level window given a child as parent is owned by that child's top-level ancestor.
        w->owner = TopLevelOf(parent);
    }
    // CW_USEDEFAULT in `x` places the window at 0,0 and ignores `y`.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    // A default size is 0 x 0 for a child and the whole screen for a top-level window.
    if (width == CW_USEDEFAULT) {
        width = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CXSCREEN);
        height = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CYSCREEN);
    }
    // Negative sizes become 0: x 10 and width -5 give left 10 and right 10.
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};

    HWND hwnd = AddWindow(w);
    if (style & WS_CHILD) {
        parent_window->children.push_back(hwnd);  // new children go to the bottom
    } else {
        PlaceTopLevel(hwnd, HWND_TOP);
    }

    // The style passed to WM_CREATE still holds WS_VISIBLE, though the window's own style does not
    // yet.
    CREATESTRUCTW cs{
        param,       instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
        window_name, class_name, ex_style};
    // A WM_CREATE answer of -1 destroys the new window and fails the call.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window itself.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w->rect), Height(w->rect)));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if ((style & WS_VISIBLE) && IsWindow(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    (void)ts;
    // Null when any of the messages above destroyed the window.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only the thread that created a window may destroy it.
    if (w->thread != std::this_thread::get_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A call on a window already being destroyed, for example from its own WM_DESTROY, succeeds
    // without doing anything.
    if (w->destroying) {
        return TRUE;
    }
    w->destroying = true;

    // Owned windows go first, as the platform does.
    if (w->parent == nullptr) {
        // Each window it owns is destroyed first; the loop walks a copy of the z-order and Find
        // checks each entry again, since earlier destructions change the table.
        for (HWND other : TopLevelWindows()) {
            Window* o = Find(other);
            if (o != nullptr && o->owner == hwnd && !o->destroying) {
                DestroyWindow(other);
            }
        }
    }
    // Hiding first lets SetWindowPos mark the parent for repainting and move the focus while the
    // window still exists.
    if (w->style & WS_VISIBLE) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ThreadState& ts = CurrentThread();
    if (ts.active == hwnd) {
        ActivateOtherWindow(hwnd);
    }
    if (ts.focus != nullptr && IsDescendant(hwnd, ts.focus)) {
        // The focus leaves the dying tree for the parent; for a top-level window that is
        // SetFocus(nullptr).
        SetFocus(w->parent);
    }
    SendDestroy(hwnd);

    // The handle leaves the parent's child list before Forget takes it out of the table.
    if (Window* parent = Find(w->parent); parent != nullptr) {
        std::erase(parent->children, hwnd);
    }
    Forget(hwnd);
    return TRUE;
}
