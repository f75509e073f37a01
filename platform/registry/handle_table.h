// The process's open keys. HKEY values are tokens into this table, never pointers, and a closed
// handle's value is never handed out again, so a stale handle fails instead of reaching another
// key. Shared by every thread of the process.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "hive.h"
#include "platform/host/registry.h"

namespace platform::registry {

// Where the listings on one handle stand. Threads sharing a handle share these; each call holds
// the lock for its lookup.
struct EnumCursors {
    std::mutex mutex;
    EnumCursor subkeys;
    EnumCursor values;
};

struct OpenKey {
    std::shared_ptr<Hive> hive;  // the device the key was opened on, even if the root changes
    KeyId id;
    std::u16string path;  // folded full path
    REGSAM access;
    std::shared_ptr<EnumCursors> cursors = nullptr;  // set by AddHandle and ResolveHandle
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
