// The telephone switch's verbs: ring the device with an incoming call, and read the call log.
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kCallUsage =
    "call incoming (NUMBER | --withheld) | call log [--json]";

int RunCall(Args args);

}  // namespace handheld
