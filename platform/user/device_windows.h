// Windows across the programs of a running device: the few places where the window system looks
// beyond its own process (display_link.cpp).
#pragma once

#include "platform/types.h"

namespace platform::user {

// The first window handle of this process. Handles carry the process id in their high bits, so
// that they are unique across the programs of a device.
UINT_PTR FirstWindowHandle();

// An owner for a new top-level window: a window of this process stays as it is; a window of
// another program of the device becomes no owner (across programs the relation only orders the
// windows, and the new window comes to the front anyway); anything else stays, to be refused.
HWND LocalOwner(HWND owner);

// The device's foreground window when a window of another program is in front of this process's
// windows; nullptr when this process's own foreground is the answer.
HWND OtherProgramForeground();

// A top-level window is about to be created on the calling thread (program_display.cpp).
void TopLevelWindowComing();

}  // namespace platform::user
