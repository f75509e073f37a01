// The host side of platform/process.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.h"

namespace platform {

// Where a program or module name resolves (see above), or nullopt.
std::optional<std::filesystem::path> ResolveProgram(
    std::u16string_view name, std::u16string_view default_extension = u".exe");
// The device's folder of installed programs and modules.
std::filesystem::path ProgramFolder();

}  // namespace platform
