// kernel_child.exe: a program that does one thing its command line names, for the process,
// clock and mutex tests. Results go to its exit code or to files in the device root.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/clock_seam.h"
#include "platform/host/device_root.h"
#include "platform/module.h"
#include "platform/host/process.h"
#include "platform/host/resources.h"
#include "platform/host/strings.h"
#include "platform/sync.h"
#include "platform/time.h"
#include "platform/host/winmain.h"

namespace {

// Tells the waiting test that this process got so far, through the FIFO it named.
void Signal(const std::string& fifo, const std::string& text) {
    // The open blocks until a reader has the FIFO open; the test's Fifo keeps it open read-write,
    // so it returns at once. A failed open is ignored, and the test's watchdog then reports that
    // no message came.
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t written = write(fd, text.data(), text.size());
        (void)written;
        close(fd);
    }
}

void WriteResult(const char* file, const std::string& text) {
    // The file lands in the device root, where DeviceTest::ReadFile reads it back.
    std::ofstream(platform::DeviceRoot() / file) << text;
}

std::string Format(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u %u", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return text;
}

[[noreturn]] void Hang() {
    for (;;)
        pause();
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show) {
    const std::string line = platform::Utf16ToUtf8(command_line);
    // The line is split at spaces: action is the first word, first is the next word, and second is
    // everything after that. For example, "holdmutex /tmp/f Name" gives first "/tmp/f" and second
    // "Name".
    const std::string action = line.substr(0, line.find(' '));
    const std::string rest =
        line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    const std::string first = rest.substr(0, rest.find(' '));
    const std::string second =
        rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
    // Parsed with base 0, so "0x10" and "16" both give 16. A non-number gives 0, and the value is
    // reduced modulo 2^32 into UINT.
    const auto number = static_cast<UINT>(std::strtoll(rest.c_str(), nullptr, 0));

    // Three ways to end with the same code: returning from WinMain, ExitProcess, and the C
    // library's exit.
    if (action == "exit")
        return static_cast<int>(number);
    if (action == "exitprocess")
        ExitProcess(number);
    if (action == "crtexit")
        std::exit(static_cast<int>(number));
    if (action == "echo") {
        WriteResult("echo.txt", line);
        return 0;
    }
    if (action == "startup") {
        // What the platform's main handed over.
        const bool found = FindResourceW(instance, MAKEINTRESOURCEW(7), RT_RCDATA) != nullptr;
        // Writes four numbers: 1 if resource 7 is found in the instance, 1 if there is no previous
        // instance, the show value, and 1 if the instance equals the program's own module handle.
        WriteResult("startup.txt", std::to_string(found) + " " +
                                       std::to_string(previous == nullptr) + " " +
                                       std::to_string(show) + " " +
                                       std::to_string(instance == GetModuleHandleW(nullptr)));
        return 0;
    }
    if (action == "hang") {
        Signal(first, "ready");
        Hang();
    }
    if (action == "holdmutex") {  // holdmutex FIFO NAME
        HANDLE mutex = CreateMutexW(nullptr, FALSE, platform::Utf8ToUtf16(second).c_str());
        // The test gets the error code left by creation, which tells a new name from one that
        // already existed, or "failed". The child then hangs so that the mutex stays open until it
        // is killed.
        Signal(first, mutex != nullptr ? std::to_string(GetLastError()) : "failed");
        Hang();
    }
    if (action == "ownmutex") {  // ownmutex FIFO NAME: owns it until killed
        HANDLE mutex = CreateMutexW(nullptr, TRUE, platform::Utf8ToUtf16(second).c_str());
        Signal(first, mutex != nullptr ? std::to_string(GetLastError()) : "failed");
        Hang();
    }
    if (action == "openmutex") {
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, platform::Utf8ToUtf16(rest).c_str());
        // Exit code 0 means the name could be opened; otherwise the exit code is the error code.
        return mutex != nullptr ? 0 : static_cast<int>(GetLastError());
    }
    if (action == "createmutex") {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, platform::Utf8ToUtf16(rest).c_str());
        // Returns the error code left by creation, so the parent can tell a fresh name from an
        // existing one; -1 marks outright failure.
        return mutex != nullptr ? static_cast<int>(GetLastError()) : -1;
    }
    if (action == "time") {
        SYSTEMTIME before, after;
        GetLocalTime(&before);
        // When the test set a fake time, Sleep advances that clock, so the two readings differ by
        // exactly 1500 ms.
        Sleep(1500);
        GetLocalTime(&after);
        WriteResult("time.txt", Format(before) + "\n" + Format(after) + "\n");
        return 0;
    }
    // 99 flags an action this program does not know.
    return 99;
}
