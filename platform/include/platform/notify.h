// Notifications: programs started by the device when an event, a time or a registry condition
// comes. Registrations are kept in the device, so they outlive the program that made them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/time.h"
#include "platform/types.h"

// Events of CeRunAppAtEvent.
inline constexpr LONG NOTIFICATION_EVENT_NONE = 0;  // removes every event registration of a program
inline constexpr LONG NOTIFICATION_EVENT_SYNC_END = 2;
inline constexpr LONG NOTIFICATION_EVENT_NET_DISCONNECT = 6;
inline constexpr LONG NOTIFICATION_EVENT_DEVICE_CHANGE = 7;
inline constexpr LONG NOTIFICATION_EVENT_RS232_DETECTED = 9;
inline constexpr LONG NOTIFICATION_EVENT_WAKEUP = 11;

// Comparisons of a registry notification's condition.
enum REG_COMPARISONTYPE : DWORD {
    REG_CT_ANYCHANGE = 0,
    REG_CT_EQUAL = 1,
    REG_CT_NOT_EQUAL = 2,
    REG_CT_GREATER = 3,
    REG_CT_GREATER_OR_EQUAL = 4,
    REG_CT_LESS = 5,
    REG_CT_LESS_OR_EQUAL = 6,
};

struct NOTIFICATIONCONDITION {
    REG_COMPARISONTYPE ctComparisonType;
    DWORD dwMask;
    DWORD TargetValue;  // the platform also allows a text target; the suite compares numbers only
};

// Starts `app` with the event's command line whenever the event comes; event 0 removes all of the
// program's event registrations. Nonzero on success.
BOOL CeRunAppAtEvent(LPCWSTR app, LONG event);

// Starts `app` with "AppRunAtTime" at that local device time; one time per program, a new call
// replaces the old one and a null time removes it. Nonzero on success.
BOOL CeRunAppAtTime(LPCWSTR app, const SYSTEMTIME* time);

// Starts `app` with /notify "NAME" when the DWORD value meets the condition. S_OK on success.
HRESULT RegistryNotifyApp(HKEY root, LPCWSTR sub_key, LPCWSTR value_name, LPCWSTR name, LPCWSTR app,
                          LPCWSTR window_class, LPCWSTR window_name, UINT message, DWORD flags,
                          NOTIFICATIONCONDITION* condition);

// Removes the registry notification registered under `name`.
HRESULT RegistryStopNotification(LPCWSTR name);
