// What the screen shows while the device is held for authentication and the authentication host
// shows nothing yet (display_server.h): a blank screen, no title bar, nothing to tap.
#pragma once

#include "start_screen.h"

namespace handheld::daemon {

StartScreenPicture DrawLockedScreen(int width, int height);

}  // namespace handheld::daemon
