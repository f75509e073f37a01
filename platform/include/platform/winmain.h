// How a program of the handheld begins.
//
// A program defines WinMain and is declared with handheld_program (cmake/Modules.cmake), which
// links the platform's own main (the platform_winmain library). That main:
//   - hands WinMain the program's instance, no previous instance, the command line as the
//     handheld passes it (the arguments only, without the program name, UTF-16: argv[1..] joined
//     by single blanks; CreateProcessW passes its whole command line as one argument, so it
//     arrives verbatim, quotes included) and the show flag 5 (SW_SHOW);
//   - records the start in the device log ("start <program> <command line>") and, however the
//     program ends by itself (WinMain's return, exit, ExitProcess), the exit with its code;
//   - makes WinMain's result the process exit code.
#pragma once

#include <string>

#include "platform/types.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show);
