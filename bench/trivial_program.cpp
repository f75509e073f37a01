// The floor for whole-program timings: a program built exactly like the suite's (platform main,
// WinMain, embedded image) that does nothing.
#include "platform/winmain.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return 0;
}
