// Showing, moving, sizing and stacking windows.
#include <algorithm>
#include <map>
#include <mutex>

#include "thread_state.h"
#include "window.h"

namespace platform::user {
namespace {

// Puts a window's owned windows above it, keeping their order, as the platform stacks them.
void RaiseOwned(HWND owner) {
    // Collects the owned windows in their current z-order, front first, then puts each at the top
    // from back to front, so the front one ends on top: owned A and B (A in front) give B placed,
    // then A placed, leaving A, B, owner. The recursion then lifts windows owned by those.
    std::vector<HWND> owned;
    for (HWND other : TopLevelWindows()) {
        Window* o = Find(other);
        if (o != nullptr && o->owner == owner) {
            owned.push_back(other);
        }
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        PlaceTopLevel(*it, HWND_TOP);
    }
    for (HWND o : owned) {
        RaiseOwned(o);
    }
}

// Returns true when the order changed.
bool Restack(Window& w, HWND after) {
    // A child moves within its parent's list, which is front first: every top-like value puts it
    // in front, HWND_BOTTOM at the back, and any other handle right behind that window, or at the
    // back when it is not a sibling.
    if (Window* parent = Find(w.parent); parent != nullptr) {
        std::vector<HWND> before = parent->children;
        auto& kids = parent->children;
        std::erase(kids, w.handle);
        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            kids.insert(kids.begin(), w.handle);
        } else if (after == HWND_BOTTOM) {
            kids.push_back(w.handle);
        } else {
            auto it = std::find(kids.begin(), kids.end(), after);
            // Children A, B, C with C placed after A: erasing C leaves A, B, and inserting at A +
            // 1 gives A, C, B.
            kids.insert(it == kids.end() ? it : it + 1, w.handle);
        }
        return before != kids;
    }
    // A top-level window is stacked in the global order and, for HWND_TOP or HWND_TOPMOST, its
    // owned windows are lifted over it again; the result compares the whole order before and
    // after.
    std::vector<HWND> before = TopLevelWindows();
    PlaceTopLevel(w.handle, after);
    if (after == HWND_TOP || after == HWND_TOPMOST) {
        RaiseOwned(w.handle);
    }
    return before != TopLevelWindows();
}

// Batches are reached from any thread, so the table is under a lock; keys start at a fixed nonzero
// value and step by 4, so no handle is null and none repeats.
struct DeferTable {
    std::mutex mutex;
    std::map<UINT_PTR, std::vector<WINDOWPOS>> batches;
    UINT_PTR next = 0x20010;
};

DeferTable& Batches() {
    // The table is never deleted, so no destructor runs for it at exit.
    static DeferTable* table = new DeferTable;
    return *table;
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

// WM_WINDOWPOSCHANGING may edit `wp`, and the new rectangle comes from the edited copy; `done`
// then holds only what really changed, and WM_WINDOWPOSCHANGED is sent only when something did.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
    if ((flags & SWP_NOSENDCHANGING) == 0) {
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (w->destroyed) {
            return FALSE;
        }
    }
    const RECT old = w->rect;
    const bool was_visible = (w->style & WS_VISIBLE) != 0;
    RECT rect = old;
    // A move keeps the old size, and a resize keeps the new top-left corner.
    if ((wp.flags & SWP_NOMOVE) == 0) {
        rect = {wp.x, wp.y, wp.x + Width(old), wp.y + Height(old)};
    }
    if ((wp.flags & SWP_NOSIZE) == 0) {
        rect.right = rect.left + std::max(wp.cx, 0);
        rect.bottom = rect.top + std::max(wp.cy, 0);
    }
    // A request to move to where the window already is ends up with SWP_NOMOVE in `done`, so it
    // counts as no move.
    UINT done = wp.flags;
    if (rect.left == old.left && rect.top == old.top) {
        done |= SWP_NOMOVE;
    }
    if (Width(rect) == Width(old) && Height(rect) == Height(old)) {
        done |= SWP_NOSIZE;
    }
    // Show and hide count only when the visibility really flips.
    const bool show = (wp.flags & SWP_SHOWWINDOW) && !was_visible;
    const bool hide = (wp.flags & SWP_HIDEWINDOW) && was_visible;
    if (!show) {
        done &= ~SWP_SHOWWINDOW;
    }
    if (!hide) {
        done &= ~SWP_HIDEWINDOW;
    }
    // SWP_NOZORDER is added when Restack found the order unchanged.
    if ((wp.flags & SWP_NOZORDER) == 0 && !Restack(*w, wp.hwndInsertAfter)) {
        done |= SWP_NOZORDER;
    }

    w->rect = rect;
    if (show) {
        w->style |= WS_VISIBLE;
    }
    if (hide) {
        w->style &= ~WS_VISIBLE;
    }
    const bool moved = (done & SWP_NOMOVE) == 0;
    const bool sized = (done & SWP_NOSIZE) == 0;
    // Showing, or resizing a visible window, invalidates the whole tree with erase; hiding, or
    // moving or resizing a visible window, makes the parent paint the area it uncovers.
    if (show || (sized && (w->style & WS_VISIBLE))) {
        InvalidateTree(hwnd, true);
    }
    if (hide || ((moved || sized) && (w->style & WS_VISIBLE))) {
        if (Window* parent = Find(w->parent); parent != nullptr) {
            parent->needs_paint = true;
            parent->needs_erase = true;
        }
    }
    ThreadState& ts = CurrentThread();
    // Hiding a child that holds the focus, or that contains the window holding it, moves the focus
    // to the parent; hiding a top-level window does not move it here.
    if (hide && ts.focus != nullptr && ts.focus != hwnd && w->parent != nullptr &&
        IsDescendant(hwnd, ts.focus)) {
        SetFocus(w->parent);
    }
    if (hide && ts.focus == hwnd && w->parent != nullptr) {
        SetFocus(w->parent);
    }
    if (moved || sized || show || hide || (done & SWP_NOZORDER) == 0) {
        wp.flags = done;
        wp.x = rect.left;
        wp.y = rect.top;
        wp.cx = Width(rect);
        wp.cy = Height(rect);
        SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    }
    // A handler that destroyed the window still leaves a TRUE result.
    if (w->destroyed) {
        return TRUE;
    }
    // Only top-level windows are activated: hiding the active one activates another, and otherwise
    // a visible, enabled window activates unless the caller's own flags have SWP_NOACTIVATE.
    if (w->parent == nullptr) {
        if (hide && ts.active == hwnd) {
            ActivateOtherWindow(hwnd);
        } else if ((flags & SWP_NOACTIVATE) == 0 && (w->style & WS_VISIBLE) &&
                   (w->style & WS_DISABLED) == 0 && !w->destroying) {
            ActivateWindow(hwnd);
        }
    }
    return TRUE;
}

// Returns the previous visibility. Every hide or minimize command hides, and all other commands
// show; only SW_SHOWNORMAL, SW_SHOW, SW_SHOWMAXIMIZED and SW_RESTORE activate, and maximizing does
// not resize.
BOOL ShowWindow(HWND hwnd, int command) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = command != SW_HIDE && command != SW_MINIMIZE && command != SW_SHOWMINIMIZED &&
                      command != SW_SHOWMINNOACTIVE;
    const bool activate = command == SW_SHOWNORMAL || command == SW_SHOW ||
                          command == SW_SHOWMAXIMIZED || command == SW_RESTORE;
    if (show == static_cast<bool>(was_visible)) {
        // With no change in visibility, the only effect is activating a shown top-level window.
        if (show && activate && w->parent == nullptr) {
            ActivateWindow(hwnd);
        }
        return was_visible;
    }
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The WM_SHOWWINDOW handler may destroy the window.
    if (w->destroyed) {
        return was_visible;
    }
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (!activate) {
        flags |= SWP_NOACTIVATE;
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
    return was_visible;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // Leaves the z-order and activation alone.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    // Without SWP_NOACTIVATE, a visible enabled top-level window is also activated.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HDWP BeginDeferWindowPos(int count) {
    // Only a negative count fails; the count is just reserved space, so 0 is fine and a batch may
    // grow past it.
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DeferTable& t = Batches();
    std::lock_guard lock(t.mutex);
    const UINT_PTR key = t.next;
    t.next += 4;
    t.batches[key].reserve(static_cast<std::size_t>(count));
    return reinterpret_cast<HDWP>(key);
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy,
                    UINT flags) {
    DeferTable& t = Batches();
    std::lock_guard lock(t.mutex);
    auto it = t.batches.find(reinterpret_cast<UINT_PTR>(batch));
    if (it == t.batches.end()) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return nullptr;
    }
    // One invalid window discards the whole batch, so its handle is unknown afterwards.
    if (!IsWindow(hwnd)) {
        // The batch is abandoned; the caller must not end it.
        t.batches.erase(it);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    it->second.push_back({hwnd, insert_after, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
    // The batch is taken out under the lock and applied after the lock is released, because
    // SetWindowPos sends messages whose handlers may call these functions again on this
    // non-recursive mutex.
    std::vector<WINDOWPOS> moves;
    {
        DeferTable& t = Batches();
        std::lock_guard lock(t.mutex);
        auto it = t.batches.find(reinterpret_cast<UINT_PTR>(batch));
        if (it == t.batches.end()) {
            SetLastError(ERROR_INVALID_DWP_HANDLE);
            return FALSE;
        }
        moves = std::move(it->second);
        t.batches.erase(it);
    }
    // Moves are applied in the order they were deferred; a failed move does not stop the rest, and
    // the result is TRUE anyway.
    for (const WINDOWPOS& m : moves) {
        SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags);
    }
    return TRUE;
}
