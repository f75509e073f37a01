// The suite's settings store: every key and value the deliverables share, defined once.
//
// Everything lives in the registry. Each value below carries its type, the byte count its
// writers pass and its first-run default; readers and writers name the value from here and never
// spell a name or a count of their own. Text values are written with a fixed byte count that is
// usually larger than the text: the rest is zero filler, and readers stop at the first zero.
//
// Access rules: only the first-run pass creates keys (KEY_ALL_ACCESS). Every other writer opens
// an existing key with KEY_WRITE, so a deleted store stays empty until first run comes again;
// readers open with KEY_READ. A key is opened and closed around each operation, and every write
// is followed by RegFlushKey. A failed registry operation is never reported to the user: the
// helpers return the error for those who care, and a failed read leaves the caller's buffer as
// it was.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

// --- Keys -----------------------------------------------------------------------------------

// The suite's own keys, all under HKEY_LOCAL_MACHINE. The Tarvel key's presence means that
// first-run setup has been done; uninstall deletes the Pelmora key with everything below it.
inline constexpr WCHAR kPelmoraKey[] = u"SOFTWARE\\Pelmora";
inline constexpr WCHAR kTarvelKey[] = u"SOFTWARE\\Pelmora\\Tarvel";
inline constexpr WCHAR kGeneralKey[] = u"SOFTWARE\\Pelmora\\Tarvel\\General";
inline constexpr WCHAR kSettingsKey[] = u"SOFTWARE\\Pelmora\\Tarvel\\Settings";
inline constexpr WCHAR kConfigurationKey[] = u"SOFTWARE\\Pelmora\\Tarvel\\Configuration";

// --- Reading limits and flag texts ----------------------------------------------------------

// Readers ask the registry for at most this much of a text value...
inline constexpr DWORD kTextReadLimitBytes = 500;
inline constexpr int kTextReadLimitUnits = kTextReadLimitBytes / sizeof(WCHAR);
// ...and for exactly this much of a number.
inline constexpr DWORD kNumberBytes = sizeof(DWORD);
// No text value is ever written with more than this many bytes (the longest count is 240).
inline constexpr DWORD kTextWriteLimitBytes = 500;

inline constexpr WCHAR kYes[] = u"yes";
inline constexpr WCHAR kNo[] = u"no";
// The smallest buffer a flag may be read into: the 10 bytes a flag is written with. A read cuts a
// longer value to capacity - 1 characters, so in a buffer this large a cut value is at least four
// characters long and can never pass for "yes" or "no".
inline constexpr int kFlagMinUnits = 5;

// --- The table ------------------------------------------------------------------------------

struct SettingValue {
    LPCWSTR key;          // path under HKEY_LOCAL_MACHINE
    LPCWSTR name;         // value name
    DWORD type;           // REG_SZ or REG_DWORD
    DWORD firstRunBytes;  // byte count of the first-run write
    DWORD bytes;          // byte count of the other writers (see the named counts below)
    LPCWSTR defaultText;  // first-run text; nullptr when the first-run caller supplies it
    DWORD defaultNumber;  // first-run number of a REG_DWORD value
    int maxChars;         // the longest text a writer may store (0 for numbers)
};

namespace settings {

// A text value holds at most (bytes / 2 - 1) characters with its terminator; maxChars is the
// limit of the dialog or component that fills it, where that is tighter.
constexpr SettingValue Text(LPCWSTR key, LPCWSTR name, DWORD firstRunBytes, DWORD bytes,
                            LPCWSTR defaultText, int maxChars) {
    return SettingValue{key, name, REG_SZ, firstRunBytes, bytes, defaultText, 0, maxChars};
}
constexpr SettingValue Number(LPCWSTR key, LPCWSTR name, DWORD defaultNumber) {
    return SettingValue{key,          name,    REG_DWORD,     kNumberBytes,
                        kNumberBytes, nullptr, defaultNumber, 0};
}

// SOFTWARE\Pelmora\Tarvel\General: owner identity, password, lock record, uninstall flag and the
// values the SMS rule client hands over.
inline constexpr SettingValue OwnerName = Text(kGeneralKey, u"OwnerName", 50, 50, nullptr, 24);
// 70 bytes at first run, 100 from the owner details dialog.
inline constexpr SettingValue OwnerEmail = Text(kGeneralKey, u"OwnerEmail", 70, 100, nullptr, 49);
inline constexpr SettingValue PhoneNumber = Text(kGeneralKey, u"PhoneNumber", 30, 30, nullptr, 14);
// The encoded password (password_codec.h): 130 bytes at first run, 140 from the password pages.
inline constexpr SettingValue MatchID = Text(kGeneralKey, u"MatchID", 130, 140, nullptr, 33);
inline constexpr SettingValue QkAxs = Text(kGeneralKey, u"QkAxs", 14, 14, u"", 6);
inline constexpr SettingValue PhAxs = Text(kGeneralKey, u"PhAxs", 50, 50, u"", 24);
// Written by the SMS rule client: the sender (at most 19 characters) and the action word (at
// most 5).
inline constexpr SettingValue SmsIncomingPhoneNumber =
    Text(kGeneralKey, u"SmsIncomingPhoneNumber", 50, 50, u"", 19);
inline constexpr SettingValue AXN = Text(kGeneralKey, u"AXN", 15, 15, u"", 5);
// The lock record: 10 bytes at first run, 25 from the lock request, the plugin and the SMS rule
// client.
inline constexpr SettingValue LockState = Text(kGeneralKey, u"LockState", 10, 25, u"no", 3);
inline constexpr SettingValue TarvelLock = Text(kGeneralKey, u"TarvelLock", 10, 25, u"no", 3);
inline constexpr SettingValue UnAssign = Text(kGeneralKey, u"UnAssign", 10, 10, u"no", 3);
inline constexpr SettingValue LockImage = Text(kGeneralKey, u"LockImage", 10, 10, u"yes", 3);
// The lock reason, copied through a 35-character buffer.
inline constexpr SettingValue LockType = Text(kGeneralKey, u"LockType", 70, 70, u"", 34);
// 70 bytes at first run, 80 from the plugin.
inline constexpr SettingValue LockTime = Text(kGeneralKey, u"LockTime", 70, 80, u"", 39);
inline constexpr SettingValue Uninstall = Number(kGeneralKey, u"Uninstall", 0);

// SOFTWARE\Pelmora\Tarvel\Settings: auto-lock mode and time, lock-screen call options.
// "Never", "Power off" or "On Time": 30 bytes at first run, 24 from the main dialog. The main
// dialog reads it as "Autolock"; value names compare without regard to case.
inline constexpr SettingValue AutoLock = Text(kSettingsKey, u"AutoLock", 30, 24, u"Never", 9);
inline constexpr SettingValue DNS = Text(kSettingsKey, u"DNS", 10, 10, u"no", 3);
inline constexpr SettingValue ShowOwner = Text(kSettingsKey, u"ShowOwner", 10, 10, u"yes", 3);
inline constexpr SettingValue ICE = Text(kSettingsKey, u"ICE", 10, 10, u"yes", 3);
inline constexpr SettingValue CE = Text(kSettingsKey, u"CE", 10, 10, u"yes", 3);
// 10 bytes at first run, 25 from the emergency number dialog.
inline constexpr SettingValue CEData = Text(kSettingsKey, u"CEData", 10, 25, u"911", 3);
// 10 bytes at first run, 20 from the main dialog.
inline constexpr SettingValue CallOwner = Text(kSettingsKey, u"CallOwner", 10, 20, u"yes", 3);
// "None", a contact tag or a typed number: 30 bytes, except a tag, which is written with
// kCODataTagBytes.
inline constexpr SettingValue COData = Text(kSettingsKey, u"COData", 30, 30, u"None", 14);
inline constexpr SettingValue Hour = Text(kSettingsKey, u"Hour", 8, 8, u"09", 2);
inline constexpr SettingValue Minuit = Text(kSettingsKey, u"Minuit", 8, 8, u"00", 2);
inline constexpr SettingValue AMPM = Text(kSettingsKey, u"AMPM", 8, 8, u"PM", 2);

// SOFTWARE\Pelmora\Tarvel\Configuration: lock criteria, remote lock, lock note, lost and found,
// call handling per lock category. The "yes"/"no" switches are written with 10 bytes at first run
// and 25 from their pages.
inline constexpr SettingValue ASR = Text(kConfigurationKey, u"ASR", 10, 25, u"yes", 3);
inline constexpr SettingValue SDCR = Text(kConfigurationKey, u"SDCR", 10, 25, u"yes", 3);
inline constexpr SettingValue BNO = Text(kConfigurationKey, u"BNO", 10, 25, u"yes", 3);
inline constexpr SettingValue DBS = Text(kConfigurationKey, u"DBS", 10, 10, u"20", 4);
inline constexpr SettingValue WMO = Text(kConfigurationKey, u"WMO", 10, 25, u"yes", 3);
inline constexpr SettingValue ODS = Text(kConfigurationKey, u"ODS", 10, 25, u"yes", 3);
inline constexpr SettingValue RemoteLock =
    Text(kConfigurationKey, u"RemoteLock", 10, 25, u"yes", 3);
// "Zero", "One" or "Two" (kRemoteLockSecureOnly ...).
inline constexpr SettingValue RLData = Text(kConfigurationKey, u"RLData", 10, 25, u"Two", 4);
// "LOCK" or "NOTE".
inline constexpr SettingValue RLMData = Text(kConfigurationKey, u"RLMData", 10, 25, u"LOCK", 4);
// Filter words: 50 bytes at first run, 100 from the remote lock page.
inline constexpr SettingValue RLMNoteFilter =
    Text(kConfigurationKey, u"RLMNoteFilter", 50, 100, u"TarvelSecurityForTreo", 49);
inline constexpr SettingValue RLMLockFilter =
    Text(kConfigurationKey, u"RLMLockFilter", 50, 100, u"TarvelSecurityForTreo", 49);
// The message of the last NOTE request: 50 bytes at first run, 240 from the plugin (which empties
// it) and from the SMS rule client.
inline constexpr SettingValue RLMNoteData1 =
    Text(kConfigurationKey, u"RLMNoteData1", 50, 240, u"", 119);
inline constexpr SettingValue Clock = Text(kConfigurationKey, u"Clock", 10, 25, u"yes", 3);
inline constexpr SettingValue LockNote = Text(kConfigurationKey, u"LockNote", 10, 25, u"no", 3);
inline constexpr SettingValue LNData1 =
    Text(kConfigurationKey, u"LNData1", 240, 240,
         u"Be a Good Samaritan and return this device to it's rightful owner. God Bless You!", 119);
inline constexpr SettingValue whLocal = Number(kConfigurationKey, u"whLocal", 0);
inline constexpr SettingValue whRemote = Number(kConfigurationKey, u"whRemote", 1);
inline constexpr SettingValue whAuto = Number(kConfigurationKey, u"whAuto", 0);
inline constexpr SettingValue whNetwork = Number(kConfigurationKey, u"whNetwork", 0);
inline constexpr SettingValue whoLocal = Number(kConfigurationKey, u"whoLocal", 0);
inline constexpr SettingValue whoRemote = Number(kConfigurationKey, u"whoRemote", 1);
inline constexpr SettingValue whoAuto = Number(kConfigurationKey, u"whoAuto", 0);
inline constexpr SettingValue whoNetwork = Number(kConfigurationKey, u"whoNetwork", 0);
inline constexpr SettingValue LostAndFound = Number(kConfigurationKey, u"LostAndFound", 1);
inline constexpr SettingValue Reward = Number(kConfigurationKey, u"Reward", 1);
inline constexpr SettingValue Color = Number(kConfigurationKey, u"Color", 11);
inline constexpr SettingValue ChkColor = Number(kConfigurationKey, u"ChkColor", 1);
inline constexpr SettingValue LFCE = Number(kConfigurationKey, u"LFCE", 1);
// 10 bytes at first run, 40 from the lost and found page.
inline constexpr SettingValue LFCEData = Text(kConfigurationKey, u"LFCEData", 10, 40, u"911", 4);
inline constexpr SettingValue LFName = Text(kConfigurationKey, u"LFName", 50, 50, u"", 24);
inline constexpr SettingValue LFTagID = Text(kConfigurationKey, u"LFTagID", 40, 40, u"", 19);
inline constexpr SettingValue LFPhone = Text(kConfigurationKey, u"LFPhone", 30, 30, u"", 14);

// Every value of the store, per key, in the order the first-run pass writes them.
inline constexpr const SettingValue* kGeneralValues[] = {
    &OwnerName,
    &OwnerEmail,
    &PhoneNumber,
    &MatchID,
    &QkAxs,
    &PhAxs,
    &SmsIncomingPhoneNumber,
    &AXN,
    &LockState,
    &TarvelLock,
    &UnAssign,
    &LockImage,
    &LockType,
    &LockTime,
    &Uninstall,
};
inline constexpr const SettingValue* kSettingsValues[] = {
    &AutoLock, &DNS, &ShowOwner, &ICE, &CE, &CEData, &CallOwner, &COData, &Hour, &Minuit, &AMPM,
};
inline constexpr const SettingValue* kConfigurationValues[] = {
    &ASR,      &SDCR,       &BNO,           &DBS,           &WMO,          &ODS,      &RemoteLock,
    &RLData,   &RLMData,    &RLMNoteFilter, &RLMLockFilter, &RLMNoteData1, &Clock,    &LockNote,
    &LNData1,  &whLocal,    &whRemote,      &whAuto,        &whNetwork,    &whoLocal, &whoRemote,
    &whoAuto,  &whoNetwork, &LostAndFound,  &Reward,        &Color,        &ChkColor, &LFCE,
    &LFCEData, &LFName,     &LFTagID,       &LFPhone,
};

}  // namespace settings

// Named counts of writers that differ from the value's usual count.
inline constexpr DWORD kCODataTagBytes = 10;  // a contact tag stored by the owner number dialogs

// Auto-lock modes (AutoLock).
inline constexpr WCHAR kAutoLockNever[] = u"Never";
inline constexpr WCHAR kAutoLockPowerOff[] = u"Power off";
inline constexpr WCHAR kAutoLockOnTime[] = u"On Time";

// --- Platform keys the suite writes ----------------------------------------------------------

// The authentication subsystem (HKLM).
inline constexpr WCHAR kLapKey[] = u"Comm\\Zadedodu\\LASSD\\LAP";
inline constexpr WCHAR kLapQzKey[] = u"Comm\\Zadedodu\\LASSD\\LAP\\lap_qz";
inline constexpr WCHAR kLapDllValue[] = u"Dll";
inline constexpr WCHAR kLapQzDll[] = u"lap_qz.dll";
inline constexpr WCHAR kActiveLapValue[] = u"ActiveLap";
inline constexpr WCHAR kActiveLapSuite[] = u"lap_qz";     // first run
inline constexpr WCHAR kActiveLapPlatform[] = u"lap_pw";  // written back on removal
inline constexpr DWORD kLapTextBytes = 30;                // Dll and ActiveLap

inline constexpr WCHAR kAuthEventsKey[] = u"Comm\\Zadedodu\\LASSD\\AE";
// The suite's own authentication event, also the event of every lock request.
inline constexpr WCHAR kSuiteEventGuidText[] = u"{CA62EB83-CA36-4950-86D5-BE3B4CA2516B}";
inline constexpr WCHAR kSuiteEventKey[] =
    u"Comm\\Zadedodu\\LASSD\\AE\\{CA62EB83-CA36-4950-86D5-BE3B4CA2516B}";
inline constexpr WCHAR kAEFrequencyValue[] = u"AEFrequencyValue";
inline constexpr WCHAR kAEFrequencyType[] = u"AEFrequencyType";
inline constexpr WCHAR kAEDisplayText[] = u"DisplayText";
inline constexpr WCHAR kAEFriendlyName[] = u"FriendlyName";
inline constexpr WCHAR kAEEveryTime[] = u"AE_EVERY_TIME";
inline constexpr DWORD kAETextBytes = 30;  // DisplayText and FriendlyName
inline constexpr DWORD kSuiteEventFrequencyValue = 0;
inline constexpr DWORD kSuiteEventFrequencyType = 0;
// The platform's own authentication events, in the order the first-run pass visits them. Their
// keys are only ever opened: a platform build that lacks one simply does not get the policy.
inline constexpr LPCWSTR kPlatformEventGuids[] = {
    u"{8E6B0AF7-9295-45b4-8B73-55D95304144E}", u"{0a4f30c6-e7f6-4129-b8ba-0acf9ffb78b4}",
    u"{125399AC-EF80-4934-9274-186797C0DFAD}", u"{1B38A686-7CDC-4017-A5E9-4C6A9DD7E5BA}",
    u"{3C2424CC-95D3-4bea-BEB1-ABBBCF15DA96}", u"{407750EC-26CE-4BE3-8071-8BFEC57241D8}",
    u"{50C13377-C66D-400C-889E-C316FC4AB374}", u"{578DCD29-9596-42e6-98C3-188C75BB4C04}",
    u"{71F82FA4-8589-4516-A0D7-9B7FFCB0C313}", u"{7B6A373C-F16E-4051-8F47-25EFF6F0D532}",
    u"{7D6858EA-B54D-41E7-BB91-B98C486C0333}", u"{8FD146DC-623E-499d-AA82-50F31454A161}",
};
inline constexpr DWORD kPlatformEventFrequencyValue = 5;
inline constexpr DWORD kPlatformEventFrequencyType = 2;

// The event-trigger program, by the name the notification system starts it with: the main
// dialog registers it for five system events and for the radio going off ("WirelessModeoff"),
// the daily lock time registers it with its time, and removal takes the registrations away.
inline constexpr WCHAR kEventTriggerProgram[] = u"Zadedodu.exe";
inline constexpr WCHAR kWirelessModeNotification[] = u"WirelessModeoff";

// The SMS rule client's registration. The Rules key path begins with a backslash (HKLM); the
// server key is under HKEY_CLASSES_ROOT and holds its module in the unnamed value.
inline constexpr WCHAR kSmsRulesKey[] = u"\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
inline constexpr WCHAR kSmsRuleClsidText[] = u"{3AB4C10E-673C-494c-98A2-CC2E91A48115}";
inline constexpr DWORD kSmsRuleEnabled = 1;
inline constexpr WCHAR kSmsRuleServerKey[] =
    u"CLSID\\{3AB4C10E-673C-494c-98A2-CC2E91A48115}\\InprocServer32";
inline constexpr WCHAR kSmsRuleDll[] = u"sms_qz.dll";
inline constexpr DWORD kSmsRuleDllBytes = 30;

// --- Platform values the suite only reads ---------------------------------------------------

inline constexpr WCHAR kOwnerControlPanelKey[] = u"ControlPanel\\Owner";  // HKCU
inline constexpr WCHAR kOwnerControlPanelName[] = u"Name";
inline constexpr WCHAR kOwnerControlPanelEmail[] = u"E-mail";
inline constexpr WCHAR kPhoneStateKey[] = u"System\\State\\Phone";  // HKLM
// REG_DWORD; 0 means wireless mode is off. Also the value watched for "WirelessModeoff".
inline constexpr WCHAR kCellularSystemAvailable[] = u"Cellular System Available";
inline constexpr WCHAR kCurrentOperatorName[] = u"Current Operator Name";

// --- What the SMS rule client exchanges with the suite ---------------------------------------

// Written by the suite for the client: RemoteLock, RLData, RLMData, RLMLockFilter, RLMNoteFilter.
inline constexpr WCHAR kRemoteLockSecureOnly[] = u"Zero";     // "SMS: Secure only"
inline constexpr WCHAR kRemoteLockCleartextOnly[] = u"One";   // "SMS: Cleartext only"
inline constexpr WCHAR kRemoteLockSecureAndClear[] = u"Two";  // "SMS: Secure+Cleartext"
inline constexpr WCHAR kRemoteRequestLock[] = u"LOCK";
inline constexpr WCHAR kRemoteRequestNote[] = u"NOTE";
inline constexpr WCHAR kRemoteRequestKill[] = u"KILL";  // recognised when read, never stored
inline constexpr WCHAR kDefaultRemoteFilter[] = u"TarvelSecurityForTreo";
// Written by the client when it accepts a request: SmsIncomingPhoneNumber, AXN, RLMNoteData1 and
// the lock record. Their limits in characters:
inline constexpr int kSmsSenderMaxChars = 19;
inline constexpr int kSmsActionMaxChars = 5;
inline constexpr int kSmsNoteMaxChars = 119;

// --- Flag tests -----------------------------------------------------------------------------

// True only when `buffer` holds exactly "yes" (case-sensitive, whole text) terminated within its
// `capacity` units. Never looks past `capacity`, so an unterminated buffer is safe; a buffer
// smaller than kFlagMinUnits, or a null one, never answers yes.
BOOL IsYesFlag(LPCWSTR buffer, int capacity);
// The same for exactly "no". Readers that test for "no" treat every other content as set.
BOOL IsNoFlag(LPCWSTR buffer, int capacity);

// --- Reading and writing --------------------------------------------------------------------

// Reads a REG_SZ value into `buffer` (`capacity` units, terminator included), asking the registry
// for at most kTextReadLimitBytes. The text ends at the first zero or at the end of the data,
// whichever comes first; the buffer is always terminated. Returns ERROR_SUCCESS; or
// ERROR_INSUFFICIENT_BUFFER when the text was cut to capacity - 1 characters; or, with the buffer
// untouched, the failure (key or value missing, not REG_SZ, longer than the read limit).
LONG ReadRegistryText(HKEY root, LPCWSTR key, LPCWSTR name, LPWSTR buffer, int capacity);
// Reads a 4-byte REG_DWORD. Anything else leaves `*number` untouched and returns the failure.
LONG ReadRegistryNumber(HKEY root, LPCWSTR key, LPCWSTR name, DWORD* number);
// Opens an existing key with KEY_WRITE (never creates it), stores `text` as REG_SZ with exactly
// `bytes` bytes (the text, its terminator and zero filler; a text too long for the count is cut
// so that the terminator still fits), flushes and closes.
LONG WriteRegistryText(HKEY root, LPCWSTR key, LPCWSTR name, LPCWSTR text, DWORD bytes);
// The same for a REG_DWORD.
LONG WriteRegistryNumber(HKEY root, LPCWSTR key, LPCWSTR name, DWORD number);

// On a key the caller holds open with write access: set the value as above, then RegFlushKey.
LONG SetTextAndFlush(HKEY key, LPCWSTR name, LPCWSTR text, DWORD bytes);
LONG SetNumberAndFlush(HKEY key, LPCWSTR name, DWORD number);

// The same operations for a value of the store (always HKEY_LOCAL_MACHINE).
LONG ReadSettingText(const SettingValue& value, LPWSTR buffer, int capacity);
LONG ReadSettingNumber(const SettingValue& value, DWORD* number);
// Writes with the value's usual count (`value.bytes`).
LONG WriteSettingText(const SettingValue& value, LPCWSTR text);
// Writes with a named count of its own (e.g. kCODataTagBytes, or `value.firstRunBytes`).
LONG WriteSettingTextBytes(const SettingValue& value, LPCWSTR text, DWORD bytes);
LONG WriteSettingNumber(const SettingValue& value, DWORD number);
// Reads a flag of the store into a buffer of its own and tests it.
BOOL SettingIsYes(const SettingValue& value);
BOOL SettingIsNo(const SettingValue& value);

// The same for fixed buffers, with the capacity taken from the array.
template <int N>
LONG ReadSettingText(const SettingValue& value, WCHAR (&buffer)[N]) {
    return ReadSettingText(value, buffer, N);
}
template <int N>
BOOL IsYesFlag(const WCHAR (&buffer)[N]) {
    return IsYesFlag(buffer, N);
}
template <int N>
BOOL IsNoFlag(const WCHAR (&buffer)[N]) {
    return IsNoFlag(buffer, N);
}
