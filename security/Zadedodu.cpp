/*
 * Parses the command line, then checks two state settings before looking at the event. While
 * protection is off, only a timed start does anything, and it only re-arms the daily timer; while
 * the device is locked, a timed start re-arms and an added WAP device with ASR set locks again.
 * Otherwise each event locks when its own criterion reads yes, except wake-up and timed starts,
 * which lock without one. A timed start also registers the program for the same time the next day.
 */
#include "Zadedodu.h"

#include "event_command_line.h"
#include "platform/notify.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "shared/lock_request.h"
#include "shared/settings_schema.h"

namespace {

// Buffers of the values read, in characters.
constexpr int kStateFlagUnits = 6;       // UnAssign, LockState
constexpr int kCriterionFlagUnits = 36;  // ASR, SDCR, BNO, WMO, ODS

bool Is(LPCWSTR buffer, LPCWSTR text) {
    return lstrcmpW(buffer, text) == 0;
}

// Only the exact text "no" counts; a missing value leaves the zero-filled buffer, which does not.
bool StateIsNo(const SettingValue& value) {
    WCHAR flag[kStateFlagUnits] = {};
    ReadSettingText(value, flag, kStateFlagUnits);
    return IsNoFlag(flag, kStateFlagUnits);
}

// Per the decision-table tests, "Yes", "yes " and a missing value all count as not set.
bool CriterionSet(const SettingValue& value) {
    WCHAR flag[kCriterionFlagUnits] = {};
    ReadSettingText(value, flag, kCriterionFlagUnits);
    return IsYesFlag(flag, kCriterionFlagUnits);
}

// (month-1)%12 keeps the index inside the table; NextDay calls this only with months 1 to 12. For
// example, 2100 is not a leap year and 2000 is.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

// A failed registration is not reported: the daily lock then waits until the configuration
// program arms it again.
void RearmDailyTimer(const SYSTEMTIME& handledAt) {
    // The next start is the same time of day, one calendar day later.
    const SYSTEMTIME next = NextDay(handledAt);
    CeRunAppAtTime(kEventTriggerProgram, &next);
}

void RearmFromNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    RearmDailyTimer(now);
}

void Lock(LPCWSTR reason, HWND parent = nullptr, DWORD delayMs = 0) {
    RequestLock(LockRequest{reason, parent, delayMs, kEventTriggerWarningCaption});
}

bool IsDeviceChange(const EventCommandLine& line, LPCWSTR action, LPCWSTR prefix) {
    return Is(line.eventWord, u"AppRunDeviceChange") && Is(line.deviceAction, action) &&
           Is(line.devicePrefix, prefix);
}

}  // namespace

SYSTEMTIME NextDay(const SYSTEMTIME& time) {
    SYSTEMTIME next = time;
    next.wDayOfWeek = static_cast<WORD>((time.wDayOfWeek + 1) % 7);
    // An out-of-range month skips the plain increment. Past the month's last day: 31 Jan 2007
    // becomes 1 Feb, and 31 Dec becomes 1 Jan of the next year.
    if (time.wMonth >= 1 && time.wMonth <= 12 && time.wDay < DaysInMonth(time.wYear, time.wMonth)) {
        ++next.wDay;
        return next;
    }
    next.wDay = 1;
    if (time.wMonth >= 12) {
        next.wMonth = 1;
        ++next.wYear;
    } else {
        ++next.wMonth;
    }
    return next;
}

int RunEventTrigger(LPCWSTR command_line) {
    EventCommandLine line;
    ParseEventCommandLine(command_line, &line);
    const bool timed = Is(line.eventWord, u"AppRunAtTime");

    // UnAssign is tested before LockState, so a disabled protection wins over a locked device.
    if (!StateIsNo(settings::UnAssign)) {  // protection disabled
        if (timed)
            RearmFromNow();
        return 0;
    }
    if (!StateIsNo(settings::LockState)) {  // already locked
        if (timed) {
            RearmFromNow();
        } else if (IsDeviceChange(line, u"ADD", u"WAP") && CriterionSet(settings::ASR)) {
            // The restart lock is parented to the foreground window; the other locks pass none.
            Lock(kReasonSystemRestart, GetForegroundWindow());
        }
        return 0;
    }

    // Only the first matching branch runs; the notification name is checked only after every event
    // word except the timed one and the card removal has failed to match.
    if (Is(line.eventWord, u"AppRunAfterSync")) {
        if (CriterionSet(settings::ODS))
            Lock(kReasonDeviceSynchronization);
    } else if (Is(line.eventWord, u"AppRunAtNetDisconnect")) {
        if (CriterionSet(settings::BNO))
            Lock(kReasonNetDisconnect);
    } else if (IsDeviceChange(line, u"ADD", u"WAP")) {
        if (CriterionSet(settings::ASR))
            Lock(kReasonSystemRestart, GetForegroundWindow());
    } else if (Is(line.eventWord, u"AppRunAfterWakeup")) {
        Lock(kReasonScreenOn, nullptr, kScreenOnDelayMs);
    } else if (Is(line.notificationName, u"WirelessModeoff")) {
        if (CriterionSet(settings::WMO))
            Lock(kReasonWirelessModeOff);
    } else if (timed) {
        // The time is read before Lock, so the re-armed time derives from when the start was
        // handled, not from when Lock returned.
        SYSTEMTIME handledAt;
        GetLocalTime(&handledAt);
        Lock(kReasonOnTime);
        RearmDailyTimer(handledAt);
    } else if (IsDeviceChange(line, u"REMOVE", u"DSK")) {
        if (CriterionSet(settings::SDCR))
            Lock(kReasonSdCardRemoval);
    }
    return 0;
}
