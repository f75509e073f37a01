/*
 * Sends debug text to this thread's innermost watcher, then to stderr and the device log, checks
 * /proc/self/status for a tracing process, and builds the DEBUGCHK failure report.
 * ScopedDebugOutputWatch objects form a per-thread stack: each constructor makes itself the
 * current watcher and remembers the outer one, and each destructor restores it. Watches must
 * therefore end in reverse order of creation. A watch only sees output written on its own thread.
 */
#include "platform/host/debug.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host/device_log.h"
#include "platform/host/strings.h"

namespace {

// The innermost debug output watch of this thread, or null.
thread_local const std::function<void(std::string_view)>* t_debug_watcher = nullptr;

}  // namespace

namespace platform {

// outer_ keeps the watch that was current before this one, so the destructor can restore it.
ScopedDebugOutputWatch::ScopedDebugOutputWatch(std::function<void(std::string_view)> watcher)
    : watcher_(std::move(watcher)), outer_(t_debug_watcher) {
    t_debug_watcher = &watcher_;
}

ScopedDebugOutputWatch::~ScopedDebugOutputWatch() {
    t_debug_watcher = outer_;
}

}  // namespace platform

// Only the innermost watch of this thread is called; the text still goes to stderr and the device
// log either way.
void OutputDebugStringW(LPCWSTR text) {
    if (text == nullptr) {
        return;
    }
    const std::string utf8 = platform::Utf16ToUtf8(text);
    if (t_debug_watcher != nullptr) {
        (*t_debug_watcher)(utf8);
    }
    std::fputs(utf8.c_str(), stderr);
    std::fflush(stderr);
    platform::AppendDeviceLog(utf8);
}

BOOL IsDebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("TracerPid:")) {
            // Skips the 10 characters of "TracerPid:"; a nonzero pid means some process is tracing
            // this one.
            return std::stoi(line.substr(10)) != 0 ? TRUE : FALSE;
        }
    }
    return FALSE;
}

// Without a debugger nothing happens, because SIGTRAP would otherwise end the process.
void DebugBreak() {
    if (IsDebuggerPresent()) {
        raise(SIGTRAP);
    }
}

namespace platform {

std::u16string DebugCheckText(LPCWSTR module, LPCWSTR file, int line) {
    // Long names are cut rather than allowed to overrun the report.
    WCHAR text[512];
    StringCchPrintfW(text, std::size(text), u"%s: DEBUGCHK failed in file %s at line %d \r\n",
                     module != nullptr ? module : u"Unknown", file != nullptr ? file : u"", line);
    return text;
}

}  // namespace platform

// Execution continues after the report unless a debugger stops it.
void DebugCheckFailed(LPCWSTR module, LPCWSTR file, int line) {
    OutputDebugStringW(platform::DebugCheckText(module, file, line).c_str());
    DebugBreak();
}
