// kernel_module_a.dll: records its life in the debugger output (and so in the device log).
#include "platform/debug.h"
#include "platform/module.h"
#include "platform/strings.h"

namespace {

HINSTANCE attached_instance = nullptr;

struct Constructed {
    Constructed() { OutputDebugStringW(u"module a: constructed\n"); }
} constructed;

int NotExported() {
    return 7;
}

}  // namespace

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    WCHAR text[64];
    wsprintfW(text, u"module a: %s\n", reason == DLL_PROCESS_ATTACH ? u"attach" : u"detach");
    OutputDebugStringW(text);
    if (reason == DLL_PROCESS_ATTACH)
        attached_instance = instance;
    return TRUE;
}

extern "C" PLATFORM_EXPORT HINSTANCE AttachedInstance() {
    return attached_instance;
}

extern "C" PLATFORM_EXPORT int Answer() {
    return 40 + NotExported() - 5;
}

// Not in EXPORTS: the version script keeps it local even though it is marked for export.
extern "C" PLATFORM_EXPORT int Hidden() {
    return 1;
}
