/*
 * The recording LAP plugin. Its exports count InitLAP, DeinitLAP and VerifyUser calls in one
 * module-wide TestLapState and keep the last VerifyUser arguments. VerifyUser returns an answer
 * that tests change through TestLapSetAnswer.
 */
#include "test_lap.h"

#include "platform/host/clock_seam.h"
#include "platform/lap.h"
#include "platform/module.h"
#include "platform/host/strings.h"

namespace {
TestLapState state;
BOOL answer = TRUE;
}  // namespace

extern "C" PLATFORM_EXPORT BOOL InitLAP(InitLap* init) {
    ++state.inits;
    // The init succeeds only when the caller's structure size matches this build's InitLap.
    return init != nullptr && init->size == sizeof(InitLap);
}

extern "C" PLATFORM_EXPORT void DeinitLAP() {
    ++state.deinits;
}

extern "C" PLATFORM_EXPORT BOOL VerifyUser(const GUID* event, LPCWSTR text, HWND parent,
                                           DWORD options, PVOID extension) {
    ++state.verifies;
    state.event = event != nullptr ? *event : GUID{};
    // At most 31 characters and a terminator fit in displayText.
    lstrcpynW(state.displayText, text, 32);
    state.parent = parent;
    state.options = options;
    state.extension = extension;
    state.verifiedAtMs = platform::clock::DeviceNowMs();
    return answer;
}

extern "C" PLATFORM_EXPORT TestLapState* TestLapGetState() {
    return &state;
}

extern "C" PLATFORM_EXPORT void TestLapSetAnswer(BOOL value) {
    answer = value;
}
