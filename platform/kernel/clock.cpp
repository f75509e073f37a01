// The device clock: host (or fake) time plus the device's offset, and the calls built on it.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/host/clock_seam.h"
#include "platform/host/device_root.h"

namespace platform::clock {
namespace {

// Export writes this variable, so a process started later begins at the same fake time.
constexpr char kFakeTimeVariable[] = "HANDHELD_FAKE_TIME";

// While active, now_ms stands in for host time and start_ms is the zero of GetTickCount; every
// field is read and written under mutex.
struct FakeClock {
    std::mutex mutex;
    bool active = false;
    std::int64_t now_ms = 0;
    std::int64_t start_ms = 0;  // for GetTickCount
};

// The whole text must be a decimal integer: "12x" and "" give nullopt.
std::optional<std::int64_t> ParseInt(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Loaded from the environment on first use, so a program started by a test inherits its time.
FakeClock& Fake() {
    // If the variable is missing or not a number, the clock stays inactive and host time is used.
    static FakeClock* clock = [] {
        auto* c = new FakeClock;
        if (const char* env = std::getenv(kFakeTimeVariable); env != nullptr) {
            if (auto ms = ParseInt(env)) {
                c->active = true;
                c->now_ms = *ms;
                c->start_ms = *ms;
            }
        }
        return c;
    }();
    return *clock;
}

void Export(std::int64_t ms) {
    setenv(kFakeTimeVariable, std::to_string(ms).c_str(), 1);
}

std::int64_t HostNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Rounds toward negative infinity, not toward zero: FloorDiv(-1500, 1000) gives -1 - 1 = -2.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

// start_ms is set only when fake time first becomes active, so later jumps move the tick count
// too: set 1000, then 5000, gives GetTickCount 4000.
void SetFakeTime(std::int64_t unix_ms) {
    FakeClock& c = Fake();
    std::lock_guard lock(c.mutex);
    if (!c.active) {
        c.start_ms = unix_ms;
    }
    c.active = true;
    c.now_ms = unix_ms;
    Export(unix_ms);
}

// Has no effect while fake time is inactive; it never switches fake time on.
void AdvanceFakeTime(std::int64_t ms) {
    FakeClock& c = Fake();
    std::lock_guard lock(c.mutex);
    if (!c.active) {
        return;
    }
    c.now_ms += ms;
    Export(c.now_ms);
}

// A later SetFakeTime finds the clock inactive, so it starts the tick count again from zero.
void ClearFakeTime() {
    FakeClock& c = Fake();
    std::lock_guard lock(c.mutex);
    c.active = false;
    unsetenv(kFakeTimeVariable);
}

bool FakeTimeActive() {
    FakeClock& c = Fake();
    std::lock_guard lock(c.mutex);
    return c.active;
}

// Reads the file on every call, so another process's new offset shows at once; a missing, empty or
// non-numeric file means offset 0.
std::int64_t DeviceOffsetMs() {
    std::ifstream in(DeviceRoot() / "clock");
    std::string text;
    if (!in || !std::getline(in, text)) {
        return 0;
    }
    return ParseInt(text).value_or(0);
}

bool SetDeviceOffsetMs(std::int64_t offset) {
    std::error_code ec;
    std::filesystem::create_directories(DeviceRoot(), ec);
    // Written aside and renamed, so a reader never sees half a number.
    const auto path = DeviceRoot() / "clock";
    // The pid in the name keeps processes that write at the same time from sharing a temporary
    // file.
    const auto temp = DeviceRoot() / ("clock." + std::to_string(getpid()));
    {
        std::ofstream out(temp, std::ios::trunc);
        out << offset << '\n';
        if (!out.flush()) {
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

// The offset is read after the lock is released, so file I/O never holds the mutex.
std::int64_t DeviceNowMs() {
    std::int64_t host = 0;
    {
        FakeClock& c = Fake();
        std::lock_guard lock(c.mutex);
        host = c.active ? c.now_ms : HostNowMs();
    }
    return host + DeviceOffsetMs();
}

// With unix_ms -1, seconds is -1 (23:59:59 on the day before 1970) and wMilliseconds is 999, not
// -1.
SYSTEMTIME ToSystemTime(std::int64_t unix_ms, bool local) {
    const time_t seconds = static_cast<time_t>(FloorDiv(unix_ms, 1000));
    tm parts{};
    if (local) {
        localtime_r(&seconds, &parts);
    } else {
        gmtime_r(&seconds, &parts);
    }
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(parts.tm_year + 1900);
    st.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    st.wDay = static_cast<WORD>(parts.tm_mday);
    st.wHour = static_cast<WORD>(parts.tm_hour);
    st.wMinute = static_cast<WORD>(parts.tm_min);
    st.wSecond = static_cast<WORD>(parts.tm_sec);
    st.wMilliseconds = static_cast<WORD>(unix_ms - FloorDiv(unix_ms, 1000) * 1000);
    return st;
}

std::optional<std::int64_t> FromSystemTime(const SYSTEMTIME& t, bool local) {
    // wDayOfWeek is not checked and not used; the weekday comes from the date.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
        return std::nullopt;
    }
    tm parts{};
    parts.tm_year = t.wYear - 1900;
    parts.tm_mon = t.wMonth - 1;
    parts.tm_mday = t.wDay;
    parts.tm_hour = t.wHour;
    parts.tm_min = t.wMinute;
    parts.tm_sec = t.wSecond;
    // -1 lets mktime decide from the date whether daylight saving applies.
    parts.tm_isdst = -1;
    const time_t seconds = local ? mktime(&parts) : timegm(&parts);
    // mktime and timegm normalise 31 February into March: such a date does not exist.
    if (parts.tm_mday != t.wDay || parts.tm_mon != t.wMonth - 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(seconds) * 1000 + t.wMilliseconds;
}

}  // namespace platform::clock

using namespace platform::clock;

// A null pointer is ignored without any error.
void GetLocalTime(LPSYSTEMTIME time) {
    if (time != nullptr) {
        *time = ToSystemTime(DeviceNowMs(), /*local=*/true);
    }
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (time != nullptr) {
        *time = ToSystemTime(DeviceNowMs(), /*local=*/false);
    }
}

// The SYSTEMTIME is read as UTC. Invalid fields, an impossible date or a null pointer set
// ERROR_INVALID_PARAMETER.
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time) {
    const std::optional<std::int64_t> unix_ms =
        system_time != nullptr ? FromSystemTime(*system_time, /*local=*/false) : std::nullopt;
    if (!unix_ms || file_time == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // From 1601 to 1970 are 11,644,473,600 seconds; the earliest valid time is 1601 itself.
    constexpr std::int64_t kMsFrom1601To1970 = 11644473600000;
    // FILETIME counts 100 ns intervals, which is 10,000 per millisecond: unix 0 gives
    // 116,444,736,000,000,000.
    const std::uint64_t intervals =
        static_cast<std::uint64_t>(*unix_ms + kMsFrom1601To1970) * 10000;
    file_time->dwLowDateTime = static_cast<DWORD>(intervals & 0xFFFFFFFFu);
    file_time->dwHighDateTime = static_cast<DWORD>(intervals >> 32);
    return TRUE;
}

// Under fake time, a sleep only moves the clock forward and returns at once, so tests do not wait.
void Sleep(DWORD milliseconds) {
    {
        FakeClock& c = Fake();
        std::lock_guard lock(c.mutex);
        if (c.active) {
            c.now_ms += milliseconds;
            Export(c.now_ms);
            return;
        }
    }
    // A zero sleep only gives up the rest of the time slice.
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000};
    // After a signal, nanosleep has stored the remaining time in left, so the loop sleeps only for
    // what is still left.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Under fake time, counts from the fake start. Otherwise it counts from boot, with suspended time
// included, cut to 32 bits, so it wraps after about 49.7 days.
DWORD GetTickCount() {
    FakeClock& c = Fake();
    {
        std::lock_guard lock(c.mutex);
        if (c.active) {
            return static_cast<DWORD>(c.now_ms - c.start_ms);
        }
    }
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000);
}
