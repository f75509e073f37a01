// tarvel, the suite's configuration program ("tarvel.exe"): the state its dialogs share and the
// entry of each dialog.
//
// Every window of the program is a modal dialog run from a template of its own resources, one
// dialog procedure per template. The dialogs nest: the start-up runs one top-level dialog, which
// opens the others. Everything runs on the program's one thread, so the shared state below is
// plain module-level data (CurrentPassword lives with the password codec in shared/).
#pragma once

#include "platform/types.h"
#include "platform/user.h"
#include "shared/settings_schema.h"

// --- Process-wide state ------------------------------------------------------------------------

// The program's instance, stored at entry: every template, menu, bitmap and icon comes from it.
extern HINSTANCE ModuleInstance;

// 1 once the verify dialog accepted the password in this run; the main dialog clears it before
// it asks again.
extern DWORD PasswordVerified;
// 0 during the first-run setup; 1 once the main dialog opens the set-password page.
extern DWORD OpenedFromMainDialog;
// Strength (1 to 3) of the text on the set-password page, shown again by the reconfirm page.
extern DWORD PasswordStrength;

// The main dialog's copies of settings, each read with room for 500 bytes. A read replaces a copy
// only when it succeeds, so a missing value leaves what was there, at first the default ("yes",
// "None", "911", "yes", "09", "00", "PM", "no").
extern WCHAR CallOwnerBuffer[kTextReadLimitUnits];
extern WCHAR CODataBuffer[kTextReadLimitUnits];
extern WCHAR CEDataBuffer[kTextReadLimitUnits];
extern WCHAR ClockBuffer[kTextReadLimitUnits];
extern WCHAR HourBuffer[kTextReadLimitUnits];
extern WCHAR MinuitBuffer[kTextReadLimitUnits];
extern WCHAR AMPMBuffer[kTextReadLimitUnits];
extern WCHAR UnAssignBuffer[kTextReadLimitUnits];

// 1 once the text of the owner number dialog's number field changed since the dialog opened: OK
// then stores that text instead of the chosen tag.
extern DWORD CallNumberTyped;

// Puts the shared state above (not the instance) and CurrentPassword back to their values at
// start.
void ResetTarvelState();

// --- Start-up (TarvelApplication.cpp) ----------------------------------------------------------

// The program's entry: runs the welcome page, the uninstall password dialog or the main settings
// dialog, as the registry says. The command line is not looked at.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show);

// The main settings dialog (template 105).
INT_PTR MainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// --- Entry dialogs -----------------------------------------------------------------------------

// The welcome page (template 123), the first page of the first-run setup (welcome.cpp).
INT_PTR WelcomeDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The uninstall password dialog (template 138, uninstall_dialog.cpp): the right password leaves
// `Uninstall` at 1 and Cancel writes 0, both ending with kUninstallAnswered; closing leaves it as
// it was and ends with kUninstallClosed.
inline constexpr INT_PTR kUninstallClosed = 0;
inline constexpr INT_PTR kUninstallAnswered = 1;
INT_PTR UninstallDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// --- Password dialogs (password_dialogs.cpp) ---------------------------------------------------

// The longest password the set-password page takes: longer entries are refused with a warning
// (the stored form could carry 29; the lock screen accepts that many).
inline constexpr int kPasswordEntryLimit = 25;
// From this length on the strength depends on the kinds of characters.
inline constexpr int kStrongPasswordMinChars = 8;

// The strength (2 or 3) of a password of kStrongPasswordMinChars or more characters, by the kinds
// of characters in it (lower case, upper case, digits, anything else) and its length.
DWORD ClassifyPasswordStrength(LPCWSTR text);

// The set-password page (template 119): takes the new password into CurrentPassword and opens the
// reconfirm page; "Unassign" switches security off (main dialog only).
INT_PTR SetPasswordDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The reconfirm page (template 124): from the main dialog it stores the password; during the
// first run it goes on to the device page.
INT_PTR ReconfirmPasswordDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The verify dialog (template 118): sets PasswordVerified when the stored password is typed.
INT_PTR VerifyPasswordDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// --- First-run setup (first_run.cpp) -----------------------------------------------------------

// The device page (template 107): shows the own phone number.
INT_PTR DevicePageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The owner page (template 120): takes the owner's name and e-mail; its confirmation writes the
// whole store, registers the suite with the platform and opens the main dialog.
INT_PTR OwnerPageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The first-run number rule: unless the operator is "Vodafone" or "MobileOne", a number of more
// than 10 characters keeps its last 10. `number` is changed in place.
void ApplyOperatorRule(LPWSTR number, LPCWSTR operator_name);
// The owner page's e-mail test: an at-sign, no second one after it, and a full stop after it.
bool IsProperEmail(LPCWSTR email);

// --- About box (about.cpp) ---------------------------------------------------------------------

// The About dialog (template 132); "OK" ends it.
INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// --- Remote lock configuration (remote_lock.cpp) -----------------------------------------------

// The remote request filter dialog's working copies of the two filter words:
// "TarvelSecurityForTreo" at start, then what the dialog last read or saved; a missing value leaves
// a copy as it was.
inline constexpr int kFilterWordChars = 25;
extern WCHAR RLMLockFilterBuffer[kFilterWordChars + 1];
extern WCHAR RLMNoteFilterBuffer[kFilterWordChars + 1];
// 1 from the opening of the filter dialog until the owner picks a request type in it; until then
// every repaint draws the syntax line of the stored request type.
extern DWORD RequestSyntaxRepaint;
