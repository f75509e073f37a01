/*
 * Builds the locked-screen picture: a screen of the given size with its title bar and start icon
 * hidden, returned as its JSON description and its rendering.
 */
#include "locked_screen.h"

#include "platform/host/screen.h"

namespace handheld::daemon {

StartScreenPicture DrawLockedScreen(int width, int height) {
    platform::user::Screen screen;
    screen.width = width;
    screen.height = height;
    screen.title_bar.visible = false;
    screen.title_bar.start_icon = false;
    return {nlohmann::json::parse(platform::user::ScreenToJson(screen)),
            platform::user::RenderScreen(screen)};
}

}  // namespace handheld::daemon
