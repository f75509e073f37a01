// The lock request: how every part of the suite asks for the device to be locked.
//
// The requester writes the lock record (TarvelLock, LockState, LockType under General) and asks
// the platform to verify the user; the active plugin then shows the lock screen inside that call
// and releases the record once the right password is typed. The requester never writes "no".
#pragma once

#include "platform/types.h"

// The lock reasons: the exact LockType texts.
inline constexpr WCHAR kReasonLockNow[] = u"By: Lock Now";
inline constexpr WCHAR kReasonSystemRestart[] = u"By: System Restart";
inline constexpr WCHAR kReasonSdCardRemoval[] = u"By: SD Card Removal";
inline constexpr WCHAR kReasonNetDisconnect[] = u"By: Net Disconnect";
inline constexpr WCHAR kReasonWirelessModeOff[] = u"By: Wireless Mode Off";
inline constexpr WCHAR kReasonDeviceSynchronization[] = u"By: Device Synchronization";
inline constexpr WCHAR kReasonScreenOn[] = u"By: Screen on";
inline constexpr WCHAR kReasonOnTime[] = u"By: On Time";
inline constexpr WCHAR kReasonRemoteLock[] = u"By: Remote Lock";
inline constexpr WCHAR kReasonNetworkOutage[] = u"By: Network Outage";

// LockType is copied through a buffer of this many characters (terminator included).
inline constexpr int kLockReasonUnits = 35;

// What every request hands the platform.
inline constexpr GUID kSuiteAuthEvent = {
    0xCA62EB83, 0xCA36, 0x4950, {0x86, 0xD5, 0xBE, 0x3B, 0x4C, 0xA2, 0x51, 0x6B}};
inline constexpr WCHAR kVerifyUserDisplayText[] = u"Cvx Ssragsqy";
inline constexpr DWORD kVerifyUserOptions = 2;

// Captions of the "Error in VerifyUser" message: the configuration program and the plugin say
// "Warning", the event-trigger program has always said "Warnning".
inline constexpr WCHAR kVerifyFailedText[] = u"Error in VerifyUser";
inline constexpr WCHAR kWarningCaption[] = u"Warning";
inline constexpr WCHAR kEventTriggerWarningCaption[] = u"Warnning";

// The first step of an interactive request (the configuration program, the plugin's enrollment
// call): TRUE when a password protects the device (UnAssign is exactly "no"). Otherwise shows the
// "System Lockout" message owned by `owner` and answers FALSE; the record is then left alone.
BOOL LockProtectionActive(HWND owner);

// Writes the lock record for `reason` (at most 34 characters are kept): TarvelLock and LockState
// "yes", LockType the reason, each flushed. The key is only opened: a store that does not exist
// gets no record.
void WriteLockRecord(LPCWSTR reason);

struct LockRequest {
    LPCWSTR reason;
    HWND parent;             // the platform call's parent window (a restart lock's foreground)
    DWORD delayMs;           // waited between the record and the platform call
    LPCWSTR failureCaption;  // kWarningCaption or kEventTriggerWarningCaption
};

// The whole request: the record, the wait, LASSReloadConfig and the platform's VerifyUser, which
// returns once the lock screen has been dismissed. A failed verification shows "Error in
// VerifyUser" with no owner window; the record then stays as written.
void RequestLock(const LockRequest& request);
