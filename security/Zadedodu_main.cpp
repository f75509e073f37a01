/*
 * Entry point: hands the command line to RunEventTrigger and returns its code.
 */
#include "Zadedodu.h"
#include "platform/winmain.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    return RunEventTrigger(command_line);
}
