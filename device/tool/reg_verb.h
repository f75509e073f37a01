// `handheld reg`: read and change the device's registry, move it in and out as REGEDIT4, and
// check the whole file for damage.
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kRegUsage =
    "reg get KEY VALUE | reg set KEY VALUE TYPE DATA [--bytes N] | reg delete KEY [VALUE] | "
    "reg dump [KEY] | reg export FILE [KEY] | reg import FILE | reg check";

int RunReg(Args args);

}  // namespace handheld
