// Turning user input into the messages the platform sends for it.
#include <atomic>

#include "platform/host/input.h"
#include "platform/time.h"
#include "thread_state.h"
#include "window.h"

namespace platform::user {
namespace {

// Atomic so any thread may install a handler; QueueInput copies it once and calls that copy.
std::atomic<ChoiceHandler> choice_handler{nullptr};
std::atomic<ChromeTapHandler> chrome_tap_handler{nullptr};

// Entries with to_focus set carry no target; TakeInput aims them at the focus or the active window
// when they are taken. The time stamp is the tick count at queueing.
void Queue(ThreadState& ts, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool to_focus,
           POINT pt = {}) {
    ts.input.push_back({MSG{hwnd, message, wparam, lparam, GetTickCount(), pt}, to_focus});
}

// A key press becomes a down and then an up, each with repeat count 1 in lParam.
void QueueKey(ThreadState& ts, UINT vk) {
    Queue(ts, nullptr, WM_KEYDOWN, vk, 1, true);
    Queue(ts, nullptr, WM_KEYUP, vk, 1, true);
}

// Carriage return, escape, tab and backspace have virtual-key codes equal to these characters.
// They go in as key presses, and TranslateMessage turns them back into WM_CHAR.
bool IsKeyCharacter(char16_t c) {
    return c == u'\r' || c == 0x1B || c == u'\t' || c == u'\b';
}

}  // namespace

// Per-thread; the old source is returned so a caller can restore it.
InputSource* SetInputSource(InputSource* source) {
    ThreadState& ts = CurrentThread();
    InputSource* previous = ts.source;
    ts.source = source;
    return previous;
}

InputSource* GetInputSource() {
    return CurrentThread().source;
}

void SetChoiceHandler(ChoiceHandler handler) {
    choice_handler = handler;
}

void SetChromeTapHandler(ChromeTapHandler handler) {
    chrome_tap_handler = handler;
}

// Turns one user event into queued input or a posted message, and returns whether the event was
// taken.
bool QueueInput(const InputEvent& event) {
    ThreadState& ts = CurrentThread();
    HWND foreground = Foreground();
    switch (event.kind) {
        case InputKind::Tap: {
            // The chrome handler sees each tap first and may consume it before any window does.
            if (ChromeTapHandler handler = chrome_tap_handler;
                handler != nullptr && handler(event.x, event.y)) {
                return true;
            }
            HWND target = WindowFromScreenPoint(event.x, event.y);
            if (target == nullptr) {
                return false;
            }
            HWND top = TopLevelOf(target);
            if (!IsWindowEnabled(top)) {
                return false;  // a modal window of its own is in front of it
            }
            if (ts.active != top) {
                ActivateWindow(top);
            }
            // Both button messages carry client coordinates in lParam and the screen point in
            // MSG.pt. Only the down message has MK_LBUTTON set.
            POINT p{event.x, event.y};
            ScreenToClient(target, &p);
            const POINT screen{event.x, event.y};
            Queue(ts, target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y), false, screen);
            Queue(ts, target, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y), false, screen);
            return true;
        }
        case InputKind::Text:
            for (char16_t c : event.text) {
                if (IsKeyCharacter(c)) {
                    QueueKey(ts, c);
                } else {
                    Queue(ts, nullptr, WM_CHAR, c, 1, true);
                }
            }
            // Empty text queues nothing and reports false.
            return !event.text.empty();
        case InputKind::Key:
            QueueKey(ts, event.key);
            return true;
        case InputKind::Choice:
            if (foreground == nullptr) {
                return false;
            }
            if (ChoiceHandler handler = choice_handler;
                handler != nullptr && handler(foreground, event)) {
                return true;
            }
            // Text the handler did not take cannot become a command, so the event fails.
            if (!event.text.empty()) {
                return false;
            }
            return PostMessageW(foreground, WM_COMMAND, MAKEWPARAM(event.id, 0), 0) != FALSE;
        case InputKind::Pick: {
            HWND control = FindDescendant(foreground, event.id);
            // Negative item indexes are refused before the cast to WPARAM.
            if (control == nullptr || event.item < 0) {
                return false;
            }
            Queue(ts, control, WM_PLATFORM_PICK, static_cast<WPARAM>(event.item), 0, false);
            return true;
        }
        case InputKind::Answer: {
            Window* box = Find(foreground);
            if (box == nullptr || !box->dialog || !box->dialog->message_box) {
                return false;
            }
            HWND button = GetDlgItem(foreground, event.id);
            Window* b = Find(button);
            if (b == nullptr || !VisibleOnScreen(button)) {
                return false;
            }
            // The answer taps the button's centre. For a button at 56,120 to 96,134 the tap lands
            // at 76,127. It then takes the whole Tap path: chrome handler, hit test and
            // activation.
            const RECT r = ScreenRectOf(*b);
            return QueueInput(InputEvent::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        }
        case InputKind::Close:
            if (foreground == nullptr) {
                return false;
            }
            return PostMessageW(foreground, WM_CLOSE, 0, 0) != FALSE;
        case InputKind::Rotate:
            RotateScreen();
            return true;
    }
    return false;
}

}  // namespace platform::user
