// The device log: one text file, <root>/device.log, that every process of a device appends to.
//
// Each line is "<device time> [<pid>] <program>: <text>". Process starts and exits, debugger
// output (OutputDebugStringW) and the device's own events go here; `handheld log` shows it.
// Lines are written with one append each, so lines of concurrent processes never interleave, and
// each record is one line: a control character in the text (a line break, a NUL) is written as
// \xNN, so that text a program or a request chose cannot forge a line of its own. The log is
// bounded: once it reaches LogSizeLimit() it becomes device.log.1 (replacing the one before) and a
// new device.log starts, so a device that runs for months does not fill its disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path DeviceLogPath();
// Appends one line (a trailing line break in `text` is dropped; inner ones are escaped).
void AppendDeviceLog(std::string_view text);

// Appends `line` (one whole line, its break included) to `file` with one write, first moving a
// file that has reached LogSizeLimit() to FILE.1. Created owner-only. The daemon's own log is kept
// the same way.
void AppendLogLine(const std::filesystem::path& file, std::string_view line);
// 1 MB, or the bytes HANDHELD_LOG_LIMIT says (tests set a small one).
std::uintmax_t LogSizeLimit();

// `text` with its control characters (below 0x20, and 0x7f) written as \xNN.
std::string EscapeLogText(std::string_view text);

}  // namespace platform
