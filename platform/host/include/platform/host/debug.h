// The host side of platform/debug.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <string>

#include "platform/debug.h"

namespace platform {

// The text DebugCheckFailed writes.
std::u16string DebugCheckText(LPCWSTR module, LPCWSTR file, int line);

}  // namespace platform
