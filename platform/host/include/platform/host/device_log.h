// The device log: one text file, <root>/device.log, that every process of a device appends to.
//
// Each line is "<device time> [<pid>] <program>: <text>". Process starts and exits, debugger
// output (OutputDebugStringW) and the device's own events go here; `handheld log` shows it.
// Lines are written with one append each, so lines of concurrent processes never interleave.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

std::filesystem::path DeviceLogPath();
// Appends one line (a trailing line break in `text` is dropped; inner ones are kept).
void AppendDeviceLog(std::string_view text);

}  // namespace platform
