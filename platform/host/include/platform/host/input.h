// User input for the window system.
//
// The message loop takes user input from one input source per thread: the device's display link
// on a running handheld, a scripted user in tests. The loop asks the source only when the thread
// has nothing else to do (no posted message, nothing to paint, no timer due), which is when a
// person would look at a settled screen and act.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace platform::user {

enum class InputKind {
    Tap,     // the stylus at screen pixel x, y
    Text,    // characters typed into the focused control
    Key,     // a key pressed and released (VK_RETURN, VK_ESCAPE, VK_TAB, VK_BACK ...)
    Choice,  // a soft key or menu item: by command id, or by its label when label is not empty
    Pick,    // the item at index `item` of the combo or list box `id` in the foreground window
    Answer,  // the button `id` of the message box in front
    Close,   // a request to close the foreground window
    Rotate,  // the screen turns (portrait <-> landscape)
};

struct InputEvent {
    InputKind kind = InputKind::Tap;
    int x = 0;
    int y = 0;
    std::u16string text{};  // Text: the characters; Choice: the label
    UINT key = 0;
    int id = 0;
    int item = -1;

    static InputEvent Tap(int x, int y) { return {.kind = InputKind::Tap, .x = x, .y = y}; }
    static InputEvent Type(std::u16string text) {
        return {.kind = InputKind::Text, .text = std::move(text)};
    }
    static InputEvent Key(UINT vk) { return {.kind = InputKind::Key, .key = vk}; }
    static InputEvent Choose(int command) { return {.kind = InputKind::Choice, .id = command}; }
    static InputEvent Choose(std::u16string label) {
        return {.kind = InputKind::Choice, .text = std::move(label)};
    }
    static InputEvent Pick(int control, int item) {
        return {.kind = InputKind::Pick, .id = control, .item = item};
    }
    static InputEvent Answer(int button) { return {.kind = InputKind::Answer, .id = button}; }
    static InputEvent Close() { return {.kind = InputKind::Close}; }
    static InputEvent Rotate() { return {.kind = InputKind::Rotate}; }
};

// What the loop knows when it turns to the source.
struct IdleState {
    std::optional<DWORD> next_timer_ms;  // until the thread's next timer is due, if it has one
    int modal_depth = 0;                 // modal loops (dialogs, message boxes) running
};

struct InputResult {
    enum Kind {
        Event,  // deliver `event`
        Retry,  // time passed or something changed: look at the queue and the timers again
        Quit,   // give up: every modal loop of the thread ends (WM_QUIT)
    };
    Kind kind = Retry;
    InputEvent event;

    static InputResult Deliver(InputEvent e) { return {Event, std::move(e)}; }
    static InputResult Again() { return {Retry, {}}; }
    static InputResult GiveUp() { return {Quit, {}}; }
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual InputResult Next(const IdleState& idle) = 0;
};

// The calling thread's source; returns the previous one. Without a source the loop waits for
// messages posted from other threads and for its timers.
InputSource* SetInputSource(InputSource* source);
InputSource* GetInputSource();

// Soft keys and menus belong to the shell's menu bar, which registers here. The handler returns
// true when it dealt with the choice; otherwise a choice by id reaches the foreground window as
// WM_COMMAND with that id, and a choice by label is dropped.
using ChoiceHandler = bool (*)(HWND foreground, const InputEvent& choice);
void SetChoiceHandler(ChoiceHandler handler);
// Taps on the shell's bars (title bar, menu bar, an open popup menu) go to the shell first: the
// handler returns true when the tap was its own.
using ChromeTapHandler = bool (*)(int x, int y);
void SetChromeTapHandler(ChromeTapHandler handler);

// Delivers one event as the loop would, turning it into the messages the platform sends (for
// example a tap into WM_LBUTTONDOWN and WM_LBUTTONUP to the window under the pixel). The messages
// are queued for the calling thread. Returns false when the event has no target.
bool QueueInput(const InputEvent& event);

}  // namespace platform::user
