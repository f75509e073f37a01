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

// Opens the current device's hive (creating an empty one if there is none) without reading it
// through: what a tool does before ordinary reads and writes, so that a file it cannot use is
// named in the message. Costs the same for a large hive as for a small one.
std::expected<void, std::string> OpenHive();

// Opens the current device's hive (creating an empty one if there is none) and reads it through.
// The calls above fail cleanly on a damaged or unreadable hive (ERROR_BADDB, ERROR_CANTOPEN ...),
// so the suite treats it as a missing key; tools use this to say what is wrong, in a message
// that names the file.
std::expected<void, std::string> CheckHive();

}  // namespace platform::registry
