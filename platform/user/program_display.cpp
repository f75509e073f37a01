// A program of the device shows its windows on the device's screen without asking: the first
// thread that creates a top-level window connects to the display link. A message box that nobody
// can see would wait for an answer forever.
#include <atomic>

#include "device_windows.h"
#include "platform/host/display_link.h"

namespace platform::user {
namespace {

std::atomic<bool> connect_on_first_window{false};
std::atomic<bool> tried{false};

}  // namespace

void ConnectDisplayLinkOnFirstWindow() {
    connect_on_first_window = true;
}

void TopLevelWindowComing() {
    if (connect_on_first_window && !tried.exchange(true)) {
        ConnectDisplayLink();
    }
}

}  // namespace platform::user
