// The per-thread message queue: sent and posted messages, input, paint, timers, and the idle
// point where the loop turns to the input source.
//
// A message is taken in the platform's order of priority: posted messages, then input, then the
// quit request, then WM_PAINT for a window that needs painting, then a due timer.
#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/host/clock_seam.h"
#include "platform/time.h"
#include "thread_state.h"
#include "window.h"

namespace platform::user {

void PublishScreenIfChanged();  // snapshot.cpp

namespace {

// Both bounds zero means no filter; otherwise the range is inclusive.
bool InRange(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// A non-null filter matches hwnd and the windows IsDescendant places under it. Thread messages
// with a null hwnd therefore pass only an unfiltered call.
bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    if (!InRange(m.message, min, max)) {
        return false;
    }
    return filter == nullptr || (m.hwnd != nullptr && IsDescendant(filter, m.hwnd));
}

// Signed distance between two tick counts, correct across the 49.7-day wrap.
LONG TicksUntil(DWORD due, DWORD now) {
    // For example, with due 5 just after the wrap and now 0xFFFFFFF0, due - now is 21 as a DWORD,
    // read as +21 ms. A due time that has passed comes out negative.
    return static_cast<LONG>(due - now);
}

// Locked because PostTo appends from other threads. Takes the oldest matching message; without
// remove, the message stays queued.
bool TakePosted(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    std::lock_guard lock(ts.mutex);
    for (auto it = ts.posted.begin(); it != ts.posted.end(); ++it) {
        if (Matches(*it, filter, min, max)) {
            *out = *it;
            if (remove) {
                ts.posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Focus-bound entries are aimed at the focus, or the active window if there is none, at the moment
// they are taken. Keys queued before a focus change therefore follow it.
bool TakeInput(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    for (auto it = ts.input.begin(); it != ts.input.end();) {
        MSG m = it->msg;
        if (it->to_focus) {
            m.hwnd = ts.focus != nullptr ? ts.focus : ts.active;
        }
        // Such entries are erased even when only peeking, and the scan goes on past them.
        if (m.hwnd == nullptr || !IsWindow(m.hwnd)) {
            it = ts.input.erase(it);  // nobody to receive it: the key goes nowhere
            continue;
        }
        if (Matches(m, filter, min, max)) {
            *out = m;
            if (remove) {
                ts.input.erase(it);
            }
            return true;
        }
        // Non-matching entries stay in place and keep their order for later calls.
        ++it;
    }
    return false;
}

// Searches depth-first, parent before children, for the first window needing paint in a visible
// subtree on this thread. A hidden window hides its whole subtree.
HWND FindPaint(HWND hwnd) {
    const Window* w = Peek(hwnd);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0 || w->thread != std::this_thread::get_id()) {
        return nullptr;
    }
    if (w->needs_paint) {
        return hwnd;
    }
    for (HWND child : std::vector<HWND>(w->children)) {
        if (HWND found = FindPaint(child); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// With a filter, only that window's subtree is searched, and only when it is visible on screen.
// Otherwise the top-level windows are searched in TopLevelWindows order.
HWND NextPaint(HWND filter) {
    if (filter != nullptr) {
        return VisibleOnScreen(filter) ? FindPaint(filter) : nullptr;
    }
    for (HWND top : TopLevelWindows()) {
        if (HWND found = FindPaint(top); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Among the due timers that pass the filter, the earliest due wins. Its procedure travels in
// lParam for DispatchMessageW.
bool TakeTimer(ThreadState& ts, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    if (!InRange(WM_TIMER, min, max)) {
        return false;
    }
    const DWORD now = GetTickCount();
    Timer* best = nullptr;
    for (Timer& t : ts.timers) {
        if (TicksUntil(t.due, now) > 0) {
            continue;
        }
        if (filter != nullptr && (t.hwnd == nullptr || !IsDescendant(filter, t.hwnd))) {
            continue;
        }
        if (best == nullptr || TicksUntil(t.due, best->due) < 0) {
            best = &t;
        }
    }
    if (best == nullptr) {
        return false;
    }
    *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, {}};
    if (remove) {
        // A taken timer is rescheduled from now, not from its due time, so a late timer fires once
        // rather than catching up. Peeking leaves it due.
        best->due = now + best->elapse;
    }
    return true;
}

// Returns the milliseconds until the nearest timer, or 0 if one is overdue. With no timers it
// returns none, and Idle then waits without a limit.
std::optional<DWORD> NextTimerIn(const ThreadState& ts) {
    if (ts.timers.empty()) {
        return std::nullopt;
    }
    const DWORD now = GetTickCount();
    LONG soonest = std::numeric_limits<LONG>::max();
    for (const Timer& t : ts.timers) {
        soonest = std::min(soonest, TicksUntil(t.due, now));
    }
    return static_cast<DWORD>(std::max<LONG>(soonest, 0));
}

// Nothing to do: let the user act, or wait for time to pass.
void Idle(ThreadState& ts) {
    PublishScreenIfChanged();
    const IdleState idle{NextTimerIn(ts), ts.modal_depth};
    // With an input source, each idle pass takes one result from it. An event is queued and a quit
    // request posts WM_QUIT; either way, Retrieve loops again.
    if (ts.source != nullptr) {
        InputResult r = ts.source->Next(idle);
        if (r.kind == InputResult::Event) {
            QueueInput(r.event);
        } else if (r.kind == InputResult::Quit) {
            PostQuitMessage(0);
        }
        return;
    }
    if (idle.next_timer_ms && clock::FakeTimeActive()) {
        // Under a fake clock time passes only when someone moves it, as Sleep does.
        clock::AdvanceFakeTime(*idle.next_timer_ms);
        return;
    }
    // Posted messages and the quit flag are checked again under the mutex, and the wait releases
    // it atomically. A PostTo or PostQuitMessage arriving after Retrieve's checks therefore still
    // wakes this thread.
    std::unique_lock lock(ts.mutex);
    if (!ts.posted.empty() || ts.quit) {
        return;
    }
    // Without timers the thread waits until notified. A timeout or a spurious wake just sends
    // Retrieve around its loop again.
    if (idle.next_timer_ms) {
        ts.wake.wait_for(lock, std::chrono::milliseconds(*idle.next_timer_ms));
    } else {
        ts.wake.wait(lock);
    }
}

// Tries each source in priority order and returns the first match. When waiting, it loops through
// Idle until something matches, so it returns false only when not waiting.
bool Retrieve(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    ThreadState& ts = CurrentThread();
    for (;;) {
        if (TakePosted(ts, msg, filter, min, max, remove) ||
            TakeInput(ts, msg, filter, min, max, remove)) {
            return true;
        }
        {
            std::lock_guard lock(ts.mutex);
            // Quit comes after posted and input messages, so those drain first. It is read under
            // the mutex that PostQuitMessage writes under, and cleared only when removed.
            if (ts.quit && InRange(WM_QUIT, min, max)) {
                *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(ts.quit_code), 0, 0, {}};
                if (remove) {
                    ts.quit = false;
                }
                return true;
            }
        }
        // WM_PAINT is not removed here; it keeps being produced while the window needs paint,
        // until DispatchMessageW clears the flag.
        if (InRange(WM_PAINT, min, max)) {
            if (HWND paint = NextPaint(filter); paint != nullptr) {
                *msg = MSG{paint, WM_PAINT, 0, 0, GetTickCount(), {}};
                return true;
            }
        }
        if (TakeTimer(ts, msg, filter, min, max, remove)) {
            return true;
        }
        if (!wait) {
            return false;
        }
        Idle(ts);
    }
}

// Notifies after releasing the lock, and always reports success.
bool PostTo(ThreadState& ts, const MSG& msg) {
    {
        std::lock_guard lock(ts.mutex);
        ts.posted.push_back(msg);
    }
    ts.wake.notify_all();
    return true;
}

}  // namespace

// Sends WM_COMMAND with the control id in the low word, the code in the high word and the control
// handle in lParam. A control without a parent tells no one.
void NotifyParent(HWND control, WORD code) {
    Window* w = Find(control);
    if (w == nullptr || w->parent == nullptr) {
        return;
    }
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                 reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::user

using namespace platform::user;

// Calls the window procedure directly on this thread. A window of another thread is refused with
// ERROR_WINDOW_OF_OTHER_THREAD.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowPtr w = Hold(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->thread != std::this_thread::get_id()) {
        // Windows are used from their own thread; other threads post.
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    WNDPROC proc = w->proc;
    return proc != nullptr ? proc(hwnd, message, wparam, lparam) : 0;
}

// A null hwnd posts a thread message to the caller's own queue. Otherwise the message goes to the
// queue of the window's thread, which is woken.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const MSG msg{hwnd, message, wparam, lparam, GetTickCount(), {}};
    if (hwnd == nullptr) {
        return PostTo(CurrentThread(), msg) ? TRUE : FALSE;
    }
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::shared_ptr<ThreadState> ts = ThreadStateOf(w->thread);
    if (!ts) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostTo(*ts, msg) ? TRUE : FALSE;
}

// Returns -1 for bad arguments, FALSE for WM_QUIT and TRUE otherwise. Retrieve with wait set
// returns only with a message, so msg is always filled.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
    if (msg == nullptr || (hwnd != nullptr && !IsWindow(hwnd))) {
        SetLastError(msg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Retrieve(msg, hwnd, filter_min, filter_max, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the PM_REMOVE bit counts; without it, the message stays queued.
    return Retrieve(msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0, false) ? TRUE
                                                                                         : FALSE;
}

// Return, Escape, Tab, Backspace, Space and digits keep their code, and A to Z map to lower case,
// e.g. 0x41 gives 'a'. Other keys give no character. The WM_CHAR is posted, and posted messages
// outrank input, so it arrives before that key's WM_KEYUP.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN) {
        return FALSE;
    }
    WCHAR c = 0;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK || vk == VK_SPACE ||
        (vk >= '0' && vk <= '9')) {
        c = static_cast<WCHAR>(vk);
    } else if (vk >= 'A' && vk <= 'Z') {
        c = static_cast<WCHAR>(vk - 'A' + 'a');
    } else {
        return FALSE;
    }
    PostMessageW(msg->hwnd, WM_CHAR, c, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    // A timer procedure gets the current tick count as its last argument, and the window procedure
    // is not called.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure that SetTimer registered is called, never an arbitrary address.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        const auto& timers = CurrentThread().timers;
        const bool known = std::any_of(timers.begin(), timers.end(), [&](const Timer& t) {
            return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
        });
        if (known) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        }
        return 0;
    }
    if (msg->hwnd == nullptr) {
        return 0;
    }
    // w is read again after the procedure returns, and a window destroyed by then is left alone.
    WindowPtr w = Hold(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT result = SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT && !w->destroyed) {
        // A window procedure that paints without BeginPaint would be asked again and again; the
        // headless screen has nothing to redraw, so the paint counts as done.
        w->needs_paint = false;
        w->needs_erase = false;
    }
    return result;
}

// Sets a flag rather than queuing a message, so repeated calls keep only the last exit code.
void PostQuitMessage(int exit_code) {
    ThreadState& ts = CurrentThread();
    {
        std::lock_guard lock(ts.mutex);
        ts.quit = true;
        ts.quit_code = exit_code;
    }
    ts.wake.notify_all();
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return proc != nullptr ? proc(hwnd, message, wparam, lparam) : 0;
}

// Returns the timer id, or 0 on failure. A window timer's window must belong to this thread.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    if (hwnd != nullptr) {
        Window* w = FindOrFail(hwnd);
        if (w == nullptr) {
            return 0;
        }
        if (w->thread != std::this_thread::get_id()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    ThreadState& ts = CurrentThread();
    // Clamped to at least 10 ms and to the positive LONG range, so TicksUntil's signed distance
    // stays correct; e.g. 0 becomes 10.
    elapse_ms = std::clamp<UINT>(elapse_ms, 10, 0x7FFFFFFF);
    const DWORD due = GetTickCount() + elapse_ms;
    // An existing timer with the same hwnd and id is reset in place. A thread timer with id 0
    // never matches, so that call always creates a new timer.
    auto existing = std::find_if(ts.timers.begin(), ts.timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && (hwnd != nullptr || id != 0);
    });
    if (existing != ts.timers.end()) {
        existing->elapse = elapse_ms;
        existing->proc = proc;
        existing->due = due;
        // A window timer with id 0 reports 1.
        return hwnd != nullptr && id == 0 ? 1 : id;
    }
    // A new thread timer ignores the id passed in and takes the next counter value that no thread
    // timer already uses.
    if (hwnd == nullptr) {
        // Thread timers get an id of their own.
        do {
            id = ts.next_timer_id++;
        } while (std::any_of(ts.timers.begin(), ts.timers.end(),
                             [&](const Timer& t) { return t.hwnd == nullptr && t.id == id; }));
    }
    ts.timers.push_back({hwnd, id, elapse_ms, proc, due});
    return hwnd != nullptr && id == 0 ? 1 : id;
}

// Matches hwnd and id exactly as stored, and returns TRUE if any timer was removed.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = CurrentThread().timers;
    const auto removed =
        std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return removed > 0 ? TRUE : FALSE;
}
