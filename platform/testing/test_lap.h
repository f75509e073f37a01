// What the recording plugin saw, read by the tests through its TestLapGetState export.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct TestLapState {
    int inits;
    int deinits;
    int verifies;
    GUID event;
    WCHAR displayText[32];
    HWND parent;
    DWORD options;
    PVOID extension;
    std::int64_t verifiedAtMs;  // the device clock when VerifyUser was called
};

using PFN_TestLapState = TestLapState* (*)();
using PFN_TestLapSetAnswer = void (*)(BOOL answer);
