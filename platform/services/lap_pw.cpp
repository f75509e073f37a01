// The platform's own authentication plugin, active until a suite names another one. It has no
// password of its own in this handheld, so every verification succeeds at once.
#include "platform/lap.h"
#include "platform/module.h"

extern "C" PLATFORM_EXPORT BOOL InitLAP(InitLap* init) {
    if (init == nullptr || init->size != sizeof(InitLap)) {
        return FALSE;
    }
    init->flags = 1;
    return TRUE;
}

extern "C" PLATFORM_EXPORT void DeinitLAP() {}

extern "C" PLATFORM_EXPORT BOOL VerifyUser(const GUID*, LPCWSTR, HWND, DWORD, PVOID) {
    return TRUE;
}
