// kernel_module_refuses.dll: its DllMain refuses the attach.
#include "platform/module.h"

BOOL DllMain(HINSTANCE, DWORD, LPVOID) {
    return FALSE;
}

extern "C" PLATFORM_EXPORT int Answer() {
    return 3;
}
