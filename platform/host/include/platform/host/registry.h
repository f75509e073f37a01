// The host side of platform/registry.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace platform::registry {

// The current device's hive: registry.db in the device root.
std::filesystem::path HivePath();

// Opens the current device's hive (creating an empty one if there is none) and reads it through.
// The calls above fail cleanly on a damaged or unreadable hive (ERROR_BADDB, ERROR_CANTOPEN ...),
// so the suite treats it as a missing key; tools use this to say what is wrong, in a message
// that names the file.
std::expected<void, std::string> CheckHive();

}  // namespace platform::registry
