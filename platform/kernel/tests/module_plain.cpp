// kernel_module_plain.dll: no DllMain at all.
#include "platform/module.h"

extern "C" PLATFORM_EXPORT int Answer() {
    return 4;
}
