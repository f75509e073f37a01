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

// The device clock in the host's time zone.
void GetLocalTime(LPSYSTEMTIME time);
// The device clock in UTC.
void GetSystemTime(LPSYSTEMTIME time);
void Sleep(DWORD milliseconds);
// Milliseconds since the device started counting; wraps after 49.7 days.
DWORD GetTickCount();
