// kernel_module_b.dll: a second module to see the order of attach and detach.
#include "platform/debug.h"
#include "platform/module.h"

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    OutputDebugStringW(reason == DLL_PROCESS_ATTACH ? u"module b: attach\n"
                                                    : u"module b: detach\n");
    return TRUE;
}

extern "C" PLATFORM_EXPORT int Answer() {
    return 2;
}
