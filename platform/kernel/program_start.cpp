// The bookkeeping of a program's start and end, done by the platform's main (winmain.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/device_log.h"
#include "platform/host/strings.h"
#include "platform/host/winmain.h"

namespace platform {
namespace {

// The pipe on which the parent expects our 32-bit exit code (process.cpp), or -1.
int exit_fd = -1;

void OnExit(int status, void*) {
    const auto code = static_cast<DWORD>(status);
    AppendDeviceLog("exit " + std::to_string(code));
    if (exit_fd >= 0) {
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
            static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
        const ssize_t written = write(exit_fd, bytes, sizeof bytes);
        (void)written;
        close(exit_fd);
        exit_fd = -1;
    }
}

}  // namespace

std::u16string BeginProgram(int argc, char** argv) {
    if (const char* env = std::getenv("HANDHELD_EXIT_FD"); env != nullptr) {
        const int fd = std::atoi(env);
        // Ours only; children we start get their own.
        if (fd > 2 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) {
            exit_fd = fd;
        }
        unsetenv("HANDHELD_EXIT_FD");
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    AppendDeviceLog("start \"" + line + "\"");
    on_exit(OnExit, nullptr);
    return Utf8ToUtf16(line);
}

}  // namespace platform
