// The object model's objects (application, contacts folder, item collection, contact).
#pragma once

#include "platform/host/pim.h"

namespace platform::pim {

// A new application object with one reference, or null when memory is short.
IUnknown* NewApplication();

}  // namespace platform::pim
