// The display link: a GUI program on a running device shows its windows on the device's screen
// and takes its input from there.
//
// Once connected, the calling thread publishes a snapshot of its windows whenever they change
// (platform/host/screen.h ScreenSink) and takes its input from the device (platform/host/input.h
// InputSource): taps, typing, keys, soft-key and menu choices, message-box answers, rotation.
// Without a running device nothing is connected and the program runs headless, as in tests.
#pragma once

#include <string_view>

namespace platform::user {

// Connects the calling thread (its GUI thread) to the running device's display; false when no
// device runs. Idempotent.
bool ConnectDisplayLink();
// Publishes what the screen shows now and reports the input taken so far as handled: for a thread
// that leaves its message loop (a verification that returned) and does not come back to it soon.
void FlushDisplayLink();

// Every program of the device turns this on at its start (the platform's main does): the first
// thread that creates a top-level window connects, so that whatever a program shows, a message
// box included, reaches the screen and can be answered there.
void ConnectDisplayLinkOnFirstWindow();

}  // namespace platform::user
