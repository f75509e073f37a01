#include "platform/host/device_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

std::uintmax_t LogSizeLimit() {
    constexpr std::uintmax_t kDefault = 1024 * 1024;
    const char* text = std::getenv("HANDHELD_LOG_LIMIT");
    if (text == nullptr || *text == '\0') {
        return kDefault;
    }
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(text, &end, 10);
    return *end == '\0' && bytes > 0 ? bytes : kDefault;
}

void AppendLogLine(const std::filesystem::path& file, std::string_view line) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;  // no log is no reason to fail the caller
    }
    struct stat opened {};
    if (fstat(fd, &opened) == 0 && static_cast<std::uintmax_t>(opened.st_size) >= LogSizeLimit()) {
        // Several processes may find the file full at once; the lock and the second look make
        // sure only the first moves it, and the others do not move the new one away.
        flock(fd, LOCK_EX);
        struct stat now {};
        if (stat(file.c_str(), &now) == 0 && now.st_ino == opened.st_ino &&
            now.st_dev == opened.st_dev) {
            std::filesystem::path previous = file;
            previous += ".1";
            std::rename(file.c_str(), previous.c_str());
        }
        flock(fd, LOCK_UN);
        close(fd);
        fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
    }
    // One write per line: O_APPEND places it atomically after every other process's lines.
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

std::string EscapeLogText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            escaped += "\\x";
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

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
    line += EscapeLogText(text);
    line += '\n';

    std::error_code ec;
    std::filesystem::create_directories(DeviceRoot(), ec);
    AppendLogLine(DeviceLogPath(), line);
}

}  // namespace platform
