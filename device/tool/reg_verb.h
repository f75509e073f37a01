// `handheld reg`: read and change the device's registry, and move it in and out as REGEDIT4.
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kRegUsage =
    "reg get KEY VALUE | reg set KEY VALUE TYPE DATA [--bytes N] | reg delete KEY [VALUE] | "
    "reg dump [KEY] | reg export FILE [KEY] | reg import FILE";

int RunReg(Args args);

}  // namespace handheld
