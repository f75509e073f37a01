// tarvel_relayout_fixture.dll: a module that only carries the relayout tests' templates.
#include "platform/module.h"

extern "C" PLATFORM_EXPORT int FixtureLoaded() {
    return 1;
}
