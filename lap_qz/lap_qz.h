// lap_qz, the suite's authentication plugin: its exports, the state it keeps while it is loaded,
// and the pieces its sources share.
//
// The platform's authentication subsystem loads the library and calls VerifyUser whenever the
// user must be verified; the plugin decides whether the lock stands, shows the lock screen
// (dialog 103) until the password is typed, and screens inbound calls meanwhile. Everything runs
// on the caller's thread; the state below is plain module-level data, set at process attach and
// kept (unless said otherwise) for as long as the library stays loaded.
#pragma once

#include "platform/lap.h"
#include "platform/module.h"
#include "platform/pim.h"
#include "platform/tapi.h"
#include "platform/time.h"
#include "platform/types.h"
#include "platform/user.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

// --- Exports ---------------------------------------------------------------------------------

extern "C" {
// Sets the second field of `init` to 1 when its size field is 8; FALSE (and nothing touched) for
// any other size.
PLATFORM_EXPORT BOOL InitLAP(InitLap* init);
PLATFORM_EXPORT void DeinitLAP();
// Shows the enrollment notice (dialog 104) owned by `parent`; its result (1002 from its button).
PLATFORM_EXPORT INT_PTR CreateEnrollmentConfigDialog(HWND parent);
// The platform's security settings asking for a lock: "System Lockout" without a password,
// otherwise a "Lock Now" lock through this library's own VerifyUser. Always TRUE.
PLATFORM_EXPORT BOOL LAPCreateEnrollmentConfigDialog(HWND parent, DWORD options);
}

// The VerifyUser export. It is declared in a namespace because the platform's own VerifyUser
// (platform/lass.h, C++ linkage) has the same name and parameters: a file that needs both, such
// as the enrollment call, names this one plugin::VerifyUser. C linkage makes it the one function
// that lap_qz.cpp defines and exports.
namespace plugin {
extern "C" PLATFORM_EXPORT BOOL VerifyUser(const GUID* event, LPCWSTR display_text, HWND parent,
                                           DWORD options, PVOID extension);
}

// --- Plugin-wide state -------------------------------------------------------------------------

// Widths of the setting copies, in characters (each buffer holds one more for the terminator).
// A longer stored value is cut to the width when it is read.
inline constexpr int kOwnerEmailChars = 49;
inline constexpr int kCODataChars = 15;
inline constexpr int kCEDataChars = 7;
inline constexpr int kLFNameChars = 25;
inline constexpr int kLFTagIDChars = 19;
inline constexpr int kLFPhoneChars = 15;
inline constexpr int kLFCEDataChars = 5;
inline constexpr int kLockTimeChars = 39;
inline constexpr int kNoteChars = 177;
// The failed-attempts text: at most two digits.
inline constexpr int kFailedAttemptsTextChars = 2;
// An owner call number slot.
inline constexpr int kOwnerNumberChars = 15;
// The acknowledgement being sent.
inline constexpr int kOutgoingSmsChars = 127;
// What the acknowledgements carry besides OwnerEmail: the requester's number, the action word,
// the device's own number and the installation identifier.
inline constexpr int kSmsDestinationChars = 19;
inline constexpr int kAxnChars = 5;
inline constexpr int kPhoneNumberChars = 15;
inline constexpr int kInstallationIdChars = 5;

// The owner call number slots, one per COData selector.
enum OwnerNumberSlot {
    kSlotHome = 0,     // "H1"
    kSlotHome2,        // "H2"
    kSlotBusiness,     // "W1"
    kSlotBusiness2,    // "W2"
    kSlotAssistant,    // "A"
    kSlotDirect,       // a number typed into COData
    kOwnerNumberSlots  // six
};

// Set at process attach; null until then. Dialogs 103 and 104, the bitmaps and telephony need it.
extern HINSTANCE ModuleInstance;

// The "When Locked" settings of the current lock (VerifyUser reads them per lock reason).
extern DWORD BlockCallsFlag;    // non-zero: inbound calls are blocked while locked
extern DWORD OwnerCallsFlag;    // 1: the owner's calls are let through
extern DWORD LostAndFoundFlag;  // the lock screen's lost-and-found layout (remote locks only)

// The lost-and-found colour (Color) and whether colour is in use (ChkColor).
extern DWORD ColorIndex;
extern DWORD ColorEnabled;

// Wrong passwords since the library was loaded (never reset), and its decimal text.
extern LONG FailedAttempts;
extern WCHAR FailedAttemptsText[kFailedAttemptsTextChars + 1];

// Lock screen display states.
extern BYTE PasswordMasked;  // starts at 1
extern BYTE ClockShown;
extern BYTE InfoShown;
extern BYTE PmFlag;  // the last hour formatted was after noon

// Call screening: the line held open while calls are blocked.
extern HLINEAPP LineApp;
extern HLINE Line;

// The contacts store, connected only while an owner-number lookup runs.
extern IPOutlookApp* ContactsApp;
// The owner-number lookup also dials the number it finds.
extern DWORD DialAfterLookup;
// The owner's numbers taken from the contacts store, one slot per selector.
extern WCHAR OwnerNumbers[kOwnerNumberSlots][kOwnerNumberChars + 1];

// Copies of settings, each of fixed width.
extern WCHAR OwnerEmailCopy[kOwnerEmailChars + 1];
extern WCHAR CODataCopy[kCODataChars + 1];
extern WCHAR CEDataCopy[kCEDataChars + 1];
extern WCHAR LFNameCopy[kLFNameChars + 1];
extern WCHAR LFTagIDCopy[kLFTagIDChars + 1];
extern WCHAR LFPhoneCopy[kLFPhoneChars + 1];
extern WCHAR LFCEDataCopy[kLFCEDataChars + 1];
extern WCHAR LockTimeCopy[kLockTimeChars + 1];
extern WCHAR NoteCopy[kNoteChars + 1];  // RLMNoteData1 or LNData1

// The lock screen's clock font, created once.
extern HFONT ClockFont;

// The acknowledgement being built and sent.
extern WCHAR OutgoingSms[kOutgoingSmsChars + 1];
// The acknowledgements' values, read once before the lock acknowledgement and reused for the
// unlock acknowledgement of the same lock.
extern WCHAR SmsDestinationCopy[kSmsDestinationChars + 1];
extern WCHAR AxnCopy[kAxnChars + 1];
extern WCHAR PhoneNumberCopy[kPhoneNumberChars + 1];
extern WCHAR AckEmailCopy[kOwnerEmailChars + 1];
extern WCHAR InstallationId[kInstallationIdChars + 1];

// Reads a setting into its copy: a missing value leaves the copy empty, a longer one is cut to
// the copy's width.
template <int N>
void ReadSettingCopy(const SettingValue& value, WCHAR (&copy)[N]) {
    copy[0] = 0;
    ReadSettingText(value, copy, N);
}

// Puts every piece of state above (except the module instance) back to its value at load.
void ResetPluginState();

// --- The unlock flow (lap_qz.cpp) ------------------------------------------------------------

// The lock-time text for `time` ("At 09:05 PM - Fri, Jan 05, 2007 "), into `text` (at least
// kLockTimeChars + 1 units). Sets PmFlag as the hour says.
void FormatLockTime(const SYSTEMTIME& time, LPWSTR text, int capacity);
// The date line alone ("PM - Fri, Jan 05, 2007"), shared with the lock screen's clock.
void FormatDateLine(const SYSTEMTIME& time, LPWSTR text, int capacity);

// Characters taken from the password field: one more than the longest password the stored form
// carries. A shorter read would make a long password impossible to type, and cut a longer entry
// down to a password it is not.
inline constexpr int kPasswordEntryMaxChars = kPasswordMaxChars + 1;
// The password check: TRUE when `typed` is the device password (MatchID).
BOOL PasswordMatches(LPCWSTR typed);
// The lock screen's "OK": checks the password field of `dialog`; ends the lock screen on the
// right password, otherwise counts the failure and says "Wrong Password!".
void EnterPassword(HWND dialog);
// Counts one wrong password and renews FailedAttemptsText.
void CountFailedAttempt();

// --- The lock screen (lock_screen.cpp) -------------------------------------------------------

INT_PTR LockScreenDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The lock screen's clock timer (timer 1, while the clock is shown).
inline constexpr UINT_PTR kClockTimerId = 1;

// --- Acknowledgements of a remote lock (acknowledgement.cpp) ---------------------------------

// Sent to the remote-lock requester just before the lock screen opens, and after it has closed.
// Neither reports failure: the lock goes on whatever happens.
void SendLockAcknowledgement();
void SendUnlockAcknowledgement();
// The installation identifier: WID under General, created at the first need (see
// acknowledgement.cpp). Empty when the store cannot keep it.
void ReadInstallationId(LPWSTR id, int capacity);
// The acknowledgement's time stamp for `time` ("010520070905" for 21:05 on 5 January 2007).
void FormatAckStamp(const SYSTEMTIME& time, LPWSTR stamp, int capacity);
// Builds an acknowledgement into `text` (at most kOutgoingSmsChars characters): `action` after
// "AXN=", then the copies above and `stamp`. Every line is always kept: should the whole not fit,
// the e-mail address is shortened.
void BuildAcknowledgement(LPCWSTR action, LPCWSTR stamp, LPWSTR text, int capacity);

// --- Phone line and contacts (phone_line.cpp) ------------------------------------------------

// Opens the cellular line for call screening; FALSE, with everything opened so far closed again,
// when it cannot.
BOOL OpenLine();
// Closes the line and shuts the telephony connection down.
void CloseLine();
// The call-screening callback.
void LineCallback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                  DWORD_PTR param2, DWORD_PTR param3);
// Finds the owner's contact (an e-mail address equal to OwnerEmail) and fills the slot of the
// COData selector; dials the number too when DialAfterLookup is set. TRUE when a contact matched.
BOOL LookUpOwnerNumber();
// Starts a voice call to `number`; failures are silent.
void DialNumber(LPCWSTR number);
// "Call Owner": dials the owner's number from the contacts store, or COData as it stands.
void CallOwner();
