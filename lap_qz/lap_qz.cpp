// lap_qz: the plugin's start-up and state, the platform's entry points, and the unlock flow with
// its password check.
#include "lap_qz.h"

#include "platform/debug.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/time.h"
#include "resource.h"
#include "shared/audit_line.h"
#include "shared/lock_request.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

// --- Plugin-wide state -------------------------------------------------------------------------

HINSTANCE ModuleInstance = nullptr;
// ResetPluginState writes these same starting values again on process attach, so a starting value
// changed here alone is overwritten when the library loads.
DWORD BlockCallsFlag = 0;
DWORD OwnerCallsFlag = 0;
DWORD LostAndFoundFlag = 0;
DWORD ColorIndex = 0;
DWORD ColorEnabled = 0;
LONG FailedAttempts = 0;
// Starts at "0", so an unlock acknowledgement sent before any wrong password carries the action
// "UNLOCK|0".
WCHAR FailedAttemptsText[kFailedAttemptsTextChars + 1] = u"0";
BYTE PasswordMasked = 1;
BYTE ClockShown = 0;
BYTE InfoShown = 0;
BYTE PmFlag = 0;
// Stay null unless OpenLine runs, which VerifyUser calls only when BlockCallsFlag is non-zero.
HLINEAPP LineApp = nullptr;
HLINE Line = nullptr;
IPOutlookApp* ContactsApp = nullptr;
DWORD DialAfterLookup = 0;
WCHAR OwnerNumbers[kOwnerNumberSlots][kOwnerNumberChars + 1] = {};
WCHAR OwnerEmailCopy[kOwnerEmailChars + 1] = {};
WCHAR CODataCopy[kCODataChars + 1] = {};
WCHAR CEDataCopy[kCEDataChars + 1] = {};
WCHAR LFNameCopy[kLFNameChars + 1] = {};
WCHAR LFTagIDCopy[kLFTagIDChars + 1] = {};
WCHAR LFPhoneCopy[kLFPhoneChars + 1] = {};
WCHAR LFCEDataCopy[kLFCEDataChars + 1] = {};
WCHAR LockTimeCopy[kLockTimeChars + 1] = {};
WCHAR NoteCopy[kNoteChars + 1] = {};
HFONT ClockFont = nullptr;
WCHAR OutgoingSms[kOutgoingSmsChars + 1] = {};
WCHAR SmsDestinationCopy[kSmsDestinationChars + 1] = {};
WCHAR AxnCopy[kAxnChars + 1] = {};
WCHAR PhoneNumberCopy[kPhoneNumberChars + 1] = {};
WCHAR AckEmailCopy[kOwnerEmailChars + 1] = {};
WCHAR InstallationId[kInstallationIdChars + 1] = {};

namespace {

// Exists exactly while inbound calls are blocked.
constexpr WCHAR kCallScreeningMutex[] = u"_EXTAPIA_EXE_MUTEX_";

constexpr WCHAR kWrongPasswordText[] = u"Wrong Password!";
constexpr WCHAR kOopsCaption[] = u"Oops...";

// Indexed by wDayOfWeek % 7, with 0 as Sunday as in SYSTEMTIME; each entry carries its own ", " so
// the format string puts the month straight after it.
constexpr LPCWSTR kWeekdays[] = {u"Sun, ", u"Mon, ", u"Tue, ", u"Wed, ",
                                 u"Thu, ", u"Fri, ", u"Sat, "};
// Indexed by wMonth - 1, and only when wMonth is 1 to 12.
constexpr LPCWSTR kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                               u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// An exact, case-sensitive comparison: a lock reason stored with other capitals matches none of
// the reasons.
bool Is(LPCWSTR text, LPCWSTR expected) {
    return lstrcmpW(text, expected) == 0;
}

// Zeroes every unit of the array, with N taken from its type, so only true arrays can be passed,
// not pointers.
template <int N>
void Clear(WCHAR (&text)[N]) {
    for (WCHAR& c : text) {
        c = 0;
    }
}

// The hour on a 12-hour dial, with PmFlag for the half of the day.
int TwelveHour(int hour) {
    // Traced: hour 0 gives 12 with PmFlag 0, hour 12 gives 12 with PmFlag 1, hour 13 gives 1 with
    // PmFlag 1.
    PmFlag = hour >= 12 ? 1 : 0;
    if (hour == 0) {
        return 12;
    }
    return hour > 12 ? hour - 12 : hour;
}

// Reads the "When Locked" settings that belong to the lock reason; everything missing is 0.
void ReadWhenLockedFlags(LPCWSTR lockType) {
    // Cleared first, so a reason matching no branch, such as a system restart, leaves all three at
    // 0 and the lock blocks no calls.
    BlockCallsFlag = 0;
    OwnerCallsFlag = 0;
    LostAndFoundFlag = 0;
    const SettingValue* block = nullptr;
    const SettingValue* owner = nullptr;
    if (Is(lockType, kReasonLockNow)) {
        block = &settings::whLocal;
        owner = &settings::whoLocal;
    } else if (Is(lockType, kReasonRemoteLock)) {
        block = &settings::whRemote;
        owner = &settings::whoRemote;
        // Only a remote lock reads LostAndFound; every other reason keeps the 0 set above.
        ReadSettingNumber(settings::LostAndFound, &LostAndFoundFlag);
    } else if (Is(lockType, kReasonNetworkOutage) || Is(lockType, kReasonWirelessModeOff)) {
        block = &settings::whNetwork;
        owner = &settings::whoNetwork;
    } else if (Is(lockType, kReasonScreenOn) || Is(lockType, kReasonOnTime) ||
               Is(lockType, kReasonDeviceSynchronization)) {
        block = &settings::whAuto;
        owner = &settings::whoAuto;
    }
    if (block != nullptr) {
        ReadSettingNumber(*block, &BlockCallsFlag);
        ReadSettingNumber(*owner, &OwnerCallsFlag);
    }
}

void ReleaseLockRecord() {
    // With TarvelLock at kNo, the next VerifyUser returns TRUE without a screen until a new lock
    // record is written.
    WriteSettingText(settings::TarvelLock, kNo);
    WriteSettingText(settings::LockState, kNo);
}

// DialogBoxParamW's answer when the lock screen never came up: 0 when its owner was refused, -1
// when it could not be created at all.
bool LockScreenNotShown(INT_PTR result) {
    return result == 0 || result == -1;
}

INT_PTR ShowLockScreen(HWND owner) {
    // Modal: returns only when the lock screen ends, with the value passed to EndDialog, or with 0
    // or -1 when it never came up.
    return DialogBoxParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_LOCK_SCREEN), owner,
                           LockScreenDlgProc, 0);
}

}  // namespace

void ResetPluginState() {
    BlockCallsFlag = 0;
    OwnerCallsFlag = 0;
    LostAndFoundFlag = 0;
    ColorIndex = 0;
    ColorEnabled = 0;
    FailedAttempts = 0;
    // Copied rather than cleared, because the text starts at "0" and not empty.
    lstrcpynW(FailedAttemptsText, u"0", kFailedAttemptsTextChars + 1);
    PasswordMasked = 1;
    ClockShown = 0;
    InfoShown = 0;
    PmFlag = 0;
    LineApp = nullptr;
    Line = nullptr;
    ContactsApp = nullptr;
    DialAfterLookup = 0;
    for (auto& slot : OwnerNumbers) {
        Clear(slot);
    }
    Clear(OwnerEmailCopy);
    Clear(CODataCopy);
    Clear(CEDataCopy);
    Clear(LFNameCopy);
    Clear(LFTagIDCopy);
    Clear(LFPhoneCopy);
    Clear(LFCEDataCopy);
    Clear(LockTimeCopy);
    Clear(NoteCopy);
    ClockFont = nullptr;
    Clear(OutgoingSms);
    Clear(SmsDestinationCopy);
    Clear(AxnCopy);
    Clear(PhoneNumberCopy);
    Clear(AckEmailCopy);
    Clear(InstallationId);
}

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Stored before the reset, which leaves ModuleInstance alone; other attach reasons change
        // nothing, and TRUE lets the load go on.
        ModuleInstance = module;
        ResetPluginState();
    }
    return TRUE;
}

// --- Entry points ------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT BOOL InitLAP(InitLap* init) {
    // A null pointer is refused before its size field is read.
    if (init == nullptr || init->size != 8) {
        return FALSE;
    }
    init->flags = 1;
    return TRUE;
}

// Nothing is torn down here: the module state lasts until the library is unloaded.
extern "C" PLATFORM_EXPORT void DeinitLAP() {}

extern "C" PLATFORM_EXPORT BOOL VerifyUser(const GUID* event, LPCWSTR, HWND parent, DWORD, PVOID) {
    // The platform's own event is never challenged.
    if (event != nullptr && *event == AE_PLATFORM_EVENT) {
        return TRUE;
    }
    DEBUGCHK_AT(ModuleInstance != nullptr, u"lap_qz", 2251);

    WCHAR lockType[kLockReasonUnits] = {};
    // A missing LockType leaves the text empty, which matches no reason: no "When Locked" flags
    // and a plain lock.
    ReadSettingText(settings::LockType, lockType);

    // Waking up locks only when auto-lock is set to "Power off".
    if (Is(lockType, kReasonScreenOn)) {
        WCHAR autoLock[kTextReadLimitUnits] = {};
        ReadSettingText(settings::AutoLock, autoLock);
        if (!Is(autoLock, kAutoLockPowerOff)) {
            // The wake-up lock is dropped, not left pending, so the next VerifyUser will not show
            // it either.
            ReleaseLockRecord();
            return TRUE;
        }
    }

    ReadWhenLockedFlags(lockType);

    WCHAR tarvelLock[kTextReadLimitUnits] = {};
    ReadSettingText(settings::TarvelLock, tarvelLock);
    if (!IsYesFlag(tarvelLock)) {
        return TRUE;  // no lock pending
    }

    // Call screening. Should it fail, the lock still stands: the screen comes up without it.
    HANDLE screeningMutex = nullptr;
    bool lineOpened = false;
    if (BlockCallsFlag != 0) {
        // The named mutex is the sign that calls are blocked, so it is closed again below whenever
        // the line cannot be opened.
        screeningMutex = CreateMutexW(nullptr, FALSE, kCallScreeningMutex);
        if (screeningMutex == nullptr) {
            OutputDebugStringW(
                u"lap_qz: the call-screening mutex cannot be created; this lock does not screen "
                u"calls\r\n");
        } else if (!OpenLine()) {
            CloseHandle(screeningMutex);
            screeningMutex = nullptr;
            OutputDebugStringW(
                u"lap_qz: the cellular line cannot be opened; this lock does not screen calls\r\n");
        } else {
            lineOpened = true;
        }
    }

    const bool remote = Is(lockType, kReasonRemoteLock);
    if (remote) {
        // Sent before the lock time is written and the screen opens; it also fills
        // SmsDestinationCopy, which the audit line below names.
        SendLockAcknowledgement();
    }

    HWND owner = parent;
    if (Is(lockType, kReasonSystemRestart)) {
        // After a system restart the lock screen is owned by the foreground window instead of the
        // caller's parent.
        owner = GetForegroundWindow();
    }

    SYSTEMTIME now = {};
    GetLocalTime(&now);
    FormatLockTime(now, LockTimeCopy, kLockTimeChars + 1);
    // Each shown lock overwrites the stored lock time with this one.
    WriteSettingText(settings::LockTime, LockTimeCopy);

    if (remote) {
        AuditLine(u"lap_qz: lock shown (%s, requested by %s)", lockType, SmsDestinationCopy);
    } else {
        AuditLine(u"lap_qz: lock shown (%s)", lockType);
    }
    INT_PTR result = ShowLockScreen(owner);
    if (LockScreenNotShown(result)) {
        // One retry with the foreground window as owner; if that fails too, the lock stays pending
        // below.
        result = ShowLockScreen(GetForegroundWindow());
    }
    const bool shown = !LockScreenNotShown(result);

    // Nothing was unlocked when the screen never came up.
    if (remote && shown) {
        // Reuses the copies the lock acknowledgement read; its count is every wrong password since
        // load, not just this lock's.
        SendUnlockAcknowledgement();
    }

    // lineOpened is true only when the mutex was also created, so both are released together, and
    // only after the screen closed.
    if (lineOpened) {
        CloseLine();
        CloseHandle(screeningMutex);
    }

    // A lock screen that could not be shown leaves the lock pending: the device stays locked
    // rather than being let in without its password.
    if (!shown) {
        OutputDebugStringW(u"lap_qz: the lock screen cannot be shown; the lock stays pending\r\n");
        // TarvelLock is still set, so the next VerifyUser call shows the lock again.
        return FALSE;
    }
    ReleaseLockRecord();
    // Emptied only after a successful unlock; a lock left pending keeps its note.
    WriteSettingText(settings::RLMNoteData1, u"");
    AuditLine(u"lap_qz: unlocked with the password (%s; %d wrong passwords so far)", lockType,
              FailedAttempts);
    return TRUE;
}

// --- Lock time -----------------------------------------------------------------------------------

void FormatDateLine(const SYSTEMTIME& time, LPWSTR text, int capacity) {
    // Called only to set PmFlag; the hour it returns is not needed here.
    TwelveHour(time.wHour);
    const LPCWSTR weekday = kWeekdays[time.wDayOfWeek % 7];
    const LPCWSTR month = time.wMonth >= 1 && time.wMonth <= 12 ? kMonths[time.wMonth - 1] : u"";
    // For 21:05 on Friday 5 January 2007 this gives "PM - Fri, Jan 05, 2007".
    StringCchPrintfW(text, capacity, u"%s - %s%s %02d, %04d", PmFlag ? u"PM" : u"AM", weekday,
                     month, time.wDay, time.wYear);
}

void FormatLockTime(const SYSTEMTIME& time, LPWSTR text, int capacity) {
    WCHAR dateLine[kLockTimeChars + 1] = {};
    FormatDateLine(time, dateLine, kLockTimeChars + 1);
    // For that time: "At 09:05 PM - Fri, Jan 05, 2007 ", 32 characters, within kLockTimeChars.
    StringCchPrintfW(text, capacity, u"At %02d:%02d %s ", TwelveHour(time.wHour), time.wMinute,
                     dateLine);
}

// --- Password
// --------------------------------------------------------------------------------------

BOOL PasswordMatches(LPCWSTR typed) {
    return MatchesStoredPassword(typed);
}

void CountFailedAttempt() {
    // Stops at the largest LONG, so the count never wraps to a negative number.
    if (FailedAttempts < 0x7FFFFFFF) {
        ++FailedAttempts;
    }
    // Two digits are all the text holds: from 100 wrong passwords on it stays at "99".
    const LONG shown = FailedAttempts > 99 ? 99 : FailedAttempts;
    StringCchPrintfW(FailedAttemptsText, kFailedAttemptsTextChars + 1, u"%d", shown);
}

void EnterPassword(HWND dialog) {
    WCHAR typed[kPasswordEntryMaxChars + 1] = {};
    // The size passed includes the terminator, so at most kPasswordEntryMaxChars characters are
    // compared.
    GetDlgItemTextW(dialog, IDC_PASSWORD, typed, kPasswordEntryMaxChars + 1);
    if (PasswordMatches(typed)) {
        // The clock timer runs only while the clock is shown, so it is stopped only then.
        if (ClockShown) {
            KillTimer(dialog, kClockTimerId);
        }
        EndDialog(dialog, IDM_OK);
        return;
    }
    CountFailedAttempt();
    // The lock screen stays open after the message box is dismissed, ready for another try.
    AuditLine(u"lap_qz: wrong password (%d so far)", FailedAttempts);
    MessageBoxW(dialog, kWrongPasswordText, kOopsCaption, MB_OK | MB_ICONSTOP);
}
