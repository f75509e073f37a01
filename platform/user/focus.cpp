// Keyboard focus, the active and foreground window, enabled state and mouse capture.
#include "device_windows.h"
#include "thread_state.h"
#include "window.h"

namespace platform::user {

// Makes hwnd the thread's active window, or clears it when hwnd is null. The window is raised and
// made foreground even when it is already active; only the messages and the focus change are
// skipped then. Window procedures answering WM_ACTIVATE may activate another window or destroy
// one, so each later step re-checks ts.active and IsWindow first.
void ActivateWindow(HWND hwnd) {
    ThreadState& ts = CurrentThread();
    HWND previous = ts.active;
    if (hwnd != nullptr) {
        PlaceTopLevel(hwnd, HWND_TOP);
        Foreground() = hwnd;
    } else if (Foreground() == previous) {
        Foreground() = nullptr;
    }
    if (previous == hwnd) {
        return;
    }
    ts.active = hwnd;
    NoteScreenChange();
    if (previous != nullptr && IsWindow(previous)) {
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0),
                     reinterpret_cast<LPARAM>(hwnd));
    }
    // Deactivating also clears the focus; with both focus and active null, TakeInput drops
    // focus-bound input.
    if (hwnd == nullptr) {
        if (ts.focus != nullptr) {
            SetFocus(nullptr);
        }
        return;
    }
    if (ts.active != hwnd || !IsWindow(hwnd)) {
        return;
    }
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    // Focus moves to the activated window only if it is not already in hwnd's tree as IsDescendant
    // judges it, so a child that kept the focus keeps it.
    if (ts.active == hwnd && IsWindow(hwnd) &&
        (ts.focus == nullptr || !IsDescendant(hwnd, ts.focus))) {
        SetFocus(hwnd);
    }
}

// Picks what becomes active when leaving goes away. It tries the owner first, then the first
// usable window in TopLevelWindows order; if none qualifies, the thread is deactivated. Usable
// means known, not leaving, not being destroyed, visible, enabled and on this thread.
void ActivateOtherWindow(HWND leaving) {
    HWND next = nullptr;
    Window* w = Find(leaving);
    auto usable = [leaving](HWND candidate) {
        Window* c = Find(candidate);
        return c != nullptr && candidate != leaving && !c->destroying && (c->style & WS_VISIBLE) &&
               (c->style & WS_DISABLED) == 0 && c->thread == std::this_thread::get_id();
    };
    if (w != nullptr && w->owner != nullptr && usable(w->owner)) {
        next = w->owner;
    } else {
        for (HWND candidate : TopLevelWindows()) {
            if (usable(candidate)) {
                next = candidate;
                break;
            }
        }
    }
    ActivateWindow(next);
}

}  // namespace platform::user

using namespace platform::user;

// Returns the previous focus, or null on failure. Focus stays among this thread's windows, and a
// window whose top-level is disabled is refused.
HWND SetFocus(HWND hwnd) {
    ThreadState& ts = CurrentThread();
    HWND previous = ts.focus;
    if (hwnd == nullptr) {
        ts.focus = nullptr;
        NoteScreenChange();
        if (previous != nullptr && IsWindow(previous)) {
            SendMessageW(previous, WM_KILLFOCUS, 0, 0);
        }
        return previous;
    }
    Window* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (w->thread != std::this_thread::get_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HWND top = TopLevelOf(hwnd);
    if (!IsWindowEnabled(top)) {
        return nullptr;  // a window behind a modal one takes no focus
    }
    // Focusing into an inactive tree activates it first. That may already focus hwnd, e.g. when
    // hwnd is the top-level itself, and then the original focus is returned. Otherwise previous
    // becomes whatever the activation focused, so WM_KILLFOCUS goes to the window that really
    // loses it.
    if (ts.active != top) {
        ActivateWindow(top);
        if (ts.focus == hwnd) {
            return previous;
        }
        previous = ts.focus;
    }
    if (previous == hwnd) {
        return previous;
    }
    ts.focus = hwnd;
    NoteScreenChange();
    // A dialog remembers which of its controls had the focus, to give it back on reactivation.
    for (Window* up = Find(w->parent); up != nullptr; up = Find(up->parent)) {
        if (up->dialog) {
            up->dialog->last_focus = hwnd;
            break;
        }
    }
    // Kill comes before set. The WM_KILLFOCUS handler may move the focus again, so WM_SETFOCUS
    // goes out only if hwnd still holds it.
    if (previous != nullptr && IsWindow(previous)) {
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (ts.focus == hwnd && IsWindow(hwnd)) {
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    return CurrentThread().focus;
}

// A child handle activates its top-level window. The previous active window is returned even when
// null deactivates.
HWND SetActiveWindow(HWND hwnd) {
    ThreadState& ts = CurrentThread();
    HWND previous = ts.active;
    if (hwnd != nullptr && FindOrFail(hwnd) == nullptr) {
        return nullptr;
    }
    ActivateWindow(hwnd == nullptr ? nullptr : TopLevelOf(hwnd));
    return previous;
}

HWND GetActiveWindow() {
    return CurrentThread().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (FindOrFail(hwnd) == nullptr) {
        return FALSE;
    }
    ActivateWindow(TopLevelOf(hwnd));
    return TRUE;
}

HWND GetForegroundWindow() {
    if (HWND other = OtherProgramForeground(); other != nullptr) {
        return other;
    }
    return Foreground();
}

// Returns TRUE if hwnd was disabled before the call. A call that changes nothing sends no
// WM_ENABLE. Disabling takes focus out of hwnd's tree before WM_ENABLE is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        w->needs_paint = true;
        SendMessageW(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !was_disabled) {
        w->style |= WS_DISABLED;
        w->needs_paint = true;
        HWND focus = CurrentThread().focus;
        if (focus != nullptr && IsDescendant(hwnd, focus)) {
            SetFocus(nullptr);
        }
        SendMessageW(hwnd, WM_ENABLE, FALSE, 0);
    }
    return was_disabled ? TRUE : FALSE;
}

// An unknown hwnd leaves the capture unchanged, but the current capture is still returned.
HWND SetCapture(HWND hwnd) {
    ThreadState& ts = CurrentThread();
    HWND previous = ts.capture;
    if (FindOrFail(hwnd) != nullptr) {
        ts.capture = hwnd;
    }
    return previous;
}

BOOL ReleaseCapture() {
    CurrentThread().capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return CurrentThread().capture;
}
