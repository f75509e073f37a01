// The process's open keys. HKEY values are tokens into this table, never pointers, and a closed
// handle's value is never handed out again, so a stale handle fails instead of reaching another
// key. Shared by every thread of the process.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "hive.h"
#include "platform/host/registry.h"

namespace platform::registry {

struct OpenKey {
    std::shared_ptr<Hive> hive;  // the device the key was opened on, even if the root changes
    KeyId id;
    std::u16string path;  // folded full path
    REGSAM access;
};

// A new handle for `key`.
HKEY AddHandle(OpenKey key);
// The key behind an open handle or a predefined root (on the current device's hive);
// ERROR_INVALID_HANDLE for anything else, or the hive's error when the device's hive is unusable.
std::expected<std::shared_ptr<const OpenKey>, LONG> ResolveHandle(HKEY handle);
// Forgets a handle; false if it was not open.
bool RemoveHandle(HKEY handle);
bool IsPredefinedKey(HKEY handle);

}  // namespace platform::registry
