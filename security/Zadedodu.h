// Zadedodu, the event-trigger program: the notification system starts it once per event; it
// decides from the command line and the settings whether the event locks the device, makes the
// lock request, and re-arms the daily timer.
#pragma once

#include "platform/time.h"
#include "platform/types.h"
#include "shared/settings_schema.h"  // kEventTriggerProgram
// The wait between the record and the platform call of a wake-up lock.
inline constexpr DWORD kScreenOnDelayMs = 10000;

// Handles one start with `command_line`; returns only after any lock has been released. The
// program's exit code is always 0.
int RunEventTrigger(LPCWSTR command_line);

// `time` one calendar day later, the day rolling into the next month and year; the time of day
// is kept.
SYSTEMTIME NextDay(const SYSTEMTIME& time);
