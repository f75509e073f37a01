/*
 * Resolves a root directory in this order: a path given to SetDeviceRoot, the HANDHELD_ROOT
 * variable, then XDG_DATA_HOME, HOME's .local/share or the temp directory, each with handheld
 * appended. One mutex guards both the override and the environment writes.
 */
#include "platform/host/device_root.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex root_mutex;
std::filesystem::path root_override;

std::filesystem::path DefaultRoot() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        return std::filesystem::path(data) / "handheld";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "handheld";
    }
    return std::filesystem::temp_directory_path() / "handheld";
}

}  // namespace

std::filesystem::path DeviceRoot() {
    std::lock_guard lock(root_mutex);
    if (!root_override.empty()) {
        return root_override;
    }
    if (const char* env = std::getenv("HANDHELD_ROOT"); env != nullptr && *env != '\0') {
        return env;
    }
    return DefaultRoot();
}

void SetDeviceRoot(const std::filesystem::path& root) {
    std::lock_guard lock(root_mutex);
    // An empty path clears the override, so DeviceRoot falls back to the variable and the
    // defaults. A relative path is made absolute against the current directory at the time of this
    // call.
    root_override = root.empty() ? root : std::filesystem::absolute(root);
    if (root_override.empty()) {
        unsetenv("HANDHELD_ROOT");
    } else {
        setenv("HANDHELD_ROOT", root_override.c_str(), 1);
    }
}

}  // namespace platform
