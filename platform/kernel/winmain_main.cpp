// The main of every program of the handheld: the platform_winmain library (winmain.h).
#include <cstdlib>

#include "platform/host/display_link.h"
#include "platform/module.h"
#include "platform/host/winmain.h"

int main(int argc, char** argv) {
    std::u16string command_line = platform::BeginProgram(argc, argv);
    platform::user::ConnectDisplayLinkOnFirstWindow();
    const int code = WinMain(GetModuleHandleW(nullptr), nullptr, command_line.data(), 5);
    std::exit(code);
}
