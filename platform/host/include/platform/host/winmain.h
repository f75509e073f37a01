// The host side of platform/winmain.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <string>

#include "platform/winmain.h"

namespace platform {

// Used by the platform's main only: does the bookkeeping above and returns the command line.
std::u16string BeginProgram(int argc, char** argv);

}  // namespace platform
