// Where the device keeps its state.
//
// One folder holds a device's whole state (the registry, installed programs, logs ...). Programs
// started inside a device inherit it through HANDHELD_ROOT; the handheld tool takes --root. Tests
// pick a temporary root through the seam below and never touch a user's device.
#pragma once

#include <filesystem>

namespace platform {

// The device root in force: the test override, else HANDHELD_ROOT, else the per-user default
// ($XDG_DATA_HOME/handheld or ~/.local/share/handheld). The folder may not exist yet.
std::filesystem::path DeviceRoot();

// Test seam and --root: every later DeviceRoot() in this process answers `root`, and it is
// exported as HANDHELD_ROOT so that child processes share the device. An empty path undoes it.
void SetDeviceRoot(const std::filesystem::path& root);

}  // namespace platform
