/*
 * Keeps one open Hive per process, for registry.db under the device root currently in force. Each
 * call checks under a mutex whether the cached hive's file still equals that path and opens a new
 * hive otherwise. OpenHive and CheckHive report a failure only as its message text.
 */
#include "current_hive.h"

#include <mutex>

#include "platform/host/device_root.h"
#include "platform/host/registry.h"

namespace platform::registry {
namespace {

std::mutex current_mutex;
// Closed at exit (after the last handle to it), which checkpoints the log into the file.
std::shared_ptr<Hive> current;

}  // namespace

std::filesystem::path CurrentHivePath() {
    return DeviceRoot() / "registry.db";
}

std::expected<std::shared_ptr<Hive>, HiveError> CurrentHive() {
    std::filesystem::path file = CurrentHivePath();
    std::lock_guard lock(current_mutex);
    if (current != nullptr && current->file() == file) {
        return current;
    }
    // The old hive is dropped before the open, so after a failed open nothing is cached and the
    // next call tries again.
    current.reset();
    auto opened = Hive::Open(file);
    if (!opened) {
        return std::unexpected(std::move(opened.error()));
    }
    current = *opened;
    return current;
}

std::filesystem::path HivePath() {
    return CurrentHivePath();
}

std::expected<void, std::string> OpenHive() {
    if (auto hive = CurrentHive(); !hive) {
        return std::unexpected(std::move(hive.error().message));
    }
    return {};
}

std::expected<void, std::string> CheckHive() {
    auto hive = CurrentHive();
    if (!hive) {
        return std::unexpected(std::move(hive.error().message));
    }
    if (auto checked = (*hive)->Check(); !checked) {
        return std::unexpected(std::move(checked.error().message));
    }
    return {};
}

}  // namespace platform::registry
