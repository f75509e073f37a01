// The host side of platform/process.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"

namespace platform {

// Where a program or module name resolves (see above), or nullopt.
std::optional<std::filesystem::path> ResolveProgram(
    std::u16string_view name, std::u16string_view default_extension = u".exe");
// The device's folder of installed programs and modules.
std::filesystem::path ProgramFolder();

// A program CreateProcessW started, with a handle of its own to it that the receiver closes.
struct StartedProcess {
    HANDLE process = nullptr;
    DWORD pid = 0;
    std::u16string program;    // its file name ("tarvel.exe")
    std::u16string arguments;  // what its WinMain receives
};

// While alive, hands every program CreateProcessW starts on the constructing thread to `watcher`,
// so a host that runs device code on a thread of its own (the installer calling the setup
// library's hooks) knows and tracks what that code started. Watches nest; the innermost one sees.
class ScopedProcessStartWatch {
  public:
    explicit ScopedProcessStartWatch(std::function<void(StartedProcess)> watcher);
    ~ScopedProcessStartWatch();
    ScopedProcessStartWatch(const ScopedProcessStartWatch&) = delete;
    ScopedProcessStartWatch& operator=(const ScopedProcessStartWatch&) = delete;

  private:
    std::function<void(StartedProcess)> watcher_;
    const std::function<void(StartedProcess)>* outer_;
};

}  // namespace platform
