#include "platform/host/device_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host/clock_seam.h"
#include "platform/host/device_root.h"

namespace platform {
namespace {

std::string ProgramName() {
    // /proc/self/comm is cut to 15 characters; the executable's name is what the log wants.
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "?";
    }
    const std::string full(path, static_cast<std::size_t>(n));
    return full.substr(full.find_last_of('/') + 1);
}

}  // namespace

std::filesystem::path DeviceLogPath() {
    return DeviceRoot() / "device.log";
}

void AppendDeviceLog(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    const SYSTEMTIME t = clock::ToSystemTime(clock::DeviceNowMs(), /*local=*/true);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%d] ", t.wYear,
                  t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                  static_cast<int>(getpid()));
    std::string line = stamp;
    static const std::string program = ProgramName();
    line += program;
    line += ": ";
    line += text;
    line += '\n';

    std::error_code ec;
    std::filesystem::create_directories(DeviceRoot(), ec);
    const int fd = open(DeviceLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;  // no log is no reason to fail the caller
    }
    // One write per line: O_APPEND places it atomically after every other process's lines.
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

}  // namespace platform
