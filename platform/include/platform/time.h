// Local and system time from the device clock, and Sleep.
#pragma once

#include "platform/types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 = January
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// 100-nanosecond intervals since 1601-01-01 00:00, as two 32-bit halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

// The device clock in the host's time zone.
void GetLocalTime(LPSYSTEMTIME time);
// The device clock in UTC.
void GetSystemTime(LPSYSTEMTIME time);
void Sleep(DWORD milliseconds);
// The same instant as a FILETIME, without any time-zone conversion. FALSE, with
// ERROR_INVALID_PARAMETER and `file_time` untouched, for a null argument or a field out of range
// (a month of 13, 31 February, a year before 1601).
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time);
// Milliseconds since the device started counting; wraps after 49.7 days.
DWORD GetTickCount();
