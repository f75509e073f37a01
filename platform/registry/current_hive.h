// The hive of the device root in force, opened once per process and reopened when the root
// changes (the tool's --root, a test's temporary device).
#pragma once

#include <expected>
#include <filesystem>
#include <memory>

#include "hive.h"

namespace platform::registry {

// registry.db in the current device root.
std::filesystem::path CurrentHivePath();
// The open hive of the current device root. A hive that cannot be used is tried again on the
// next call, so a repaired or replaced file is picked up.
std::expected<std::shared_ptr<Hive>, HiveError> CurrentHive();

}  // namespace platform::registry
