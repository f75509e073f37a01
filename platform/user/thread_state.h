// What each GUI thread has of its own: the message queue, timers, focus, the active window and
// the input source.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/input.h"
#include "platform/user.h"

namespace platform::user {

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;  // GetTickCount value
};

// A message made from user input; `to_focus` ones go to the window that has the focus when the
// message is taken from the queue, as keyboard input does.
struct InputMessage {
    MSG msg{};
    bool to_focus = false;
};

struct ThreadState {
    // Guards `posted` and `quit`, which other threads reach through PostMessageW.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MSG> posted;
    bool quit = false;
    int quit_code = 0;

    // The owning thread only.
    std::deque<InputMessage> input;
    std::vector<Timer> timers;
    UINT_PTR next_timer_id = 1;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    InputSource* source = nullptr;
    int modal_depth = 0;
};

ThreadState& CurrentThread();
// The state of another thread, or null when it never used the window system.
std::shared_ptr<ThreadState> ThreadStateOf(std::thread::id thread);

}  // namespace platform::user
