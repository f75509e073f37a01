// The device clock: the fake clock across month and year ends, the device offset, Sleep, and the
// same clock in a program started from the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ctime>
#include <sstream>

#include "kernel_test_support.h"
#include "platform/host/clock_seam.h"
#include "platform/time.h"

namespace {

using namespace platform::clock;

// Puts the host in a known time zone for one test.
class TimeZone {
  public:
    // Saves any previous TZ so the destructor can restore it; tzset makes the C library reread TZ
    // at once.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        // An empty saved value is treated as no TZ at all, so a TZ that was set to the empty
        // string comes back unset.
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        tzset();
    }

  private:
    std::string old_;
};

class ClockTest : public kernel_test::DeviceTest {
  protected:
    // Each test goes back to the real clock, so a fake time never leaks into the next test.
    ~ClockTest() override { ClearFakeTime(); }
};

std::int64_t Utc(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms = 0) {
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, millisecond, and
    // the day of week is passed as 0. value() throws on a date that does not exist, which fails
    // the test.
    SYSTEMTIME t{y, mo, 0, d, h, mi, s, ms};
    return FromSystemTime(t, /*local=*/false).value();
}

std::string Show(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u %u", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return text;
}

TEST_F(ClockTest, SleepAdvancesTheFakeClockAcrossMonthAndYearEnds) {
    // CET is UTC+1 in winter and UTC+2 from the last Sunday of March at 02:00 local. For example,
    // the month-end case reads 00:00:00.500 UTC and 02:00:00.500 local on 1 May, which is already
    // summer time.
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        const char* what;
        std::int64_t start;
        DWORD sleep;
        const char* utc;    // GetSystemTime after the sleep, with the day of the week
        const char* local;  // GetLocalTime after the sleep
    } cases[] = {
        {"month end", Utc(2024, 4, 30, 23, 59, 59, 500), 1000, "2024-05-01 00:00:00.500 3",
         "2024-05-01 02:00:00.500 3"},
        {"leap day", Utc(2024, 2, 28, 23, 0, 0), 3'600'000, "2024-02-29 00:00:00.000 4",
         "2024-02-29 01:00:00.000 4"},
        {"no leap day", Utc(2023, 2, 28, 23, 0, 0), 3'600'000, "2023-03-01 00:00:00.000 3",
         "2023-03-01 01:00:00.000 3"},
        {"year end in UTC", Utc(2023, 12, 31, 23, 59, 59, 999), 1, "2024-01-01 00:00:00.000 1",
         "2024-01-01 01:00:00.000 1"},
        {"year end in local time only", Utc(2023, 12, 31, 22, 59, 59, 0), 2000,
         "2023-12-31 23:00:01.000 0", "2024-01-01 00:00:01.000 1"},
        {"a whole day", Utc(2024, 12, 31, 12, 0, 0), 86'400'000, "2025-01-01 12:00:00.000 3",
         "2025-01-01 13:00:00.000 3"},
        {"into summer time", Utc(2024, 3, 31, 0, 59, 59), 1000, "2024-03-31 01:00:00.000 0",
         "2024-03-31 03:00:00.000 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFakeTime(c.start);
        // Ticks must advance by exactly the sleep, across day, month and year boundaries too.
        const DWORD ticks = GetTickCount();
        Sleep(c.sleep);
        EXPECT_EQ(GetTickCount() - ticks, c.sleep);
        SYSTEMTIME utc, local;
        // Both structs are filled with 0xAB first, so a field left unwritten, such as the day of
        // week, shows up in the text.
        std::memset(&utc, 0xAB, sizeof utc);
        std::memset(&local, 0xAB, sizeof local);
        GetSystemTime(&utc);
        GetLocalTime(&local);
        EXPECT_EQ(Show(utc), c.utc);
        EXPECT_EQ(Show(local), c.local);
    }
}

TEST_F(ClockTest, TheDeviceOffsetMovesTheDeviceClockOnly) {
    SetFakeTime(Utc(2024, 1, 31, 23, 30, 0));
    ASSERT_EQ(DeviceOffsetMs(), 0);
    // 45 minutes on from 23:30 on 31 January crosses into February: 00:15 on Thursday 1 February.
    ASSERT_TRUE(SetDeviceOffsetMs(45 * 60 * 1000));
    EXPECT_EQ(DeviceOffsetMs(), 45 * 60 * 1000);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    EXPECT_EQ(Show(utc), "2024-02-01 00:15:00.000 4");
    // The offset replaces the old one rather than adding to it: -1 s from the fake time gives
    // 23:29:59 on Wednesday 31 January.
    EXPECT_TRUE(SetDeviceOffsetMs(-1000));
    GetSystemTime(&utc);
    EXPECT_EQ(Show(utc), "2024-01-31 23:29:59.000 3");
    // A damaged offset file counts as no offset.
    std::ofstream(root_.path() / "clock") << "soon\n";
    // DeviceOffsetMs must read the file rather than a cached value for this to hold.
    EXPECT_EQ(DeviceOffsetMs(), 0);
}

TEST_F(ClockTest, ConversionsRefuseDatesThatDoNotExist) {
    // In order: 29 February 2023, month 13, 31 April, hour 24, 1000 ms, and a year before 1601.
    const SYSTEMTIME bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},   {2024, 4, 0, 31, 0, 0, 0, 0},
        {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000}, {1600, 1, 0, 1, 0, 0, 0, 0},
    };
    for (const auto& t : bad) {
        EXPECT_FALSE(FromSystemTime(t, false).has_value()) << Show(t);
    }
    // One second and 5 ms after the 1970 epoch is 1005 ms.
    EXPECT_EQ(FromSystemTime({1970, 1, 0, 1, 0, 0, 1, 5}, false), 1005);
    // Negative times convert too: 1 ms before the epoch is the last millisecond of Wednesday 31
    // December 1969.
    EXPECT_EQ(Show(ToSystemTime(-1, false)), "1969-12-31 23:59:59.999 3");
}

// SystemTimeToFileTime: the same instant counted from 1601, no time zone applied; a time that does
// not exist leaves the output alone.
TEST_F(ClockTest, SystemTimeToFileTimeCountsFrom1601) {
    // Written into both halves before each call, so a failing conversion can be shown to leave the
    // output as it was.
    constexpr DWORD kSentinel = 0xA5A5A5A5;
    struct Case {
        SYSTEMTIME time;
        bool ok;
        // In 100 ns units. For example, 1970-01-01 00:00:01.005 is 11644473601.005 s after 1601,
        // which times 10^7 gives 116444736010050000.
        std::uint64_t intervals;
    } cases[] = {
        {{1601, 1, 0, 1, 0, 0, 0, 0}, true, 0},
        {{1970, 1, 0, 1, 0, 0, 1, 5}, true, 116444736010050000ull},
        {{2024, 2, 0, 29, 23, 59, 59, 999}, true, 133537247999990000ull},
        {{2023, 2, 0, 29, 0, 0, 0, 0}, false, 0},
        {{1600, 12, 0, 31, 0, 0, 0, 0}, false, 0},
    };
    TimeZone zone("EST5EDT");  // ignored: the conversion is the same anywhere
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.time));
        FILETIME out{kSentinel, kSentinel};
        // Cleared so that the error check below sees only what the failing call set.
        SetLastError(0);
        EXPECT_EQ(SystemTimeToFileTime(&c.time, &out), c.ok ? TRUE : FALSE);
        if (c.ok) {
            EXPECT_EQ((std::uint64_t{out.dwHighDateTime} << 32) | out.dwLowDateTime, c.intervals);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(out.dwLowDateTime, kSentinel);
            EXPECT_EQ(out.dwHighDateTime, kSentinel);
        }
    }
    FILETIME out;
    // A null input or a null output is refused; the error code is not checked for these cases.
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &out));
    const SYSTEMTIME valid{2024, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&valid, nullptr));
}

TEST_F(ClockTest, AProgramStartedFromTheTestReadsTheSameFakeClock) {
    TimeZone zone("UTC0");
    // The child starts from this same fake time, as its first reading below shows.
    SetFakeTime(Utc(2023, 12, 31, 23, 59, 59));
    EXPECT_EQ(Run(u"time"), 0u);
    // The child slept 1500 ms on its own copy of the clock, across the year end ...
    EXPECT_EQ(ReadFile("time.txt"), "2023-12-31 23:59:59.000 0\n2024-01-01 00:00:00.500 1\n");
    // ... and ours has not moved.
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(Show(now), "2023-12-31 23:59:59.000 0");
}

TEST_F(ClockTest, NullOutputIsIgnored) {
    // Must simply return; a crash here would end the test run.
    GetLocalTime(nullptr);
    GetSystemTime(nullptr);
}

}  // namespace
