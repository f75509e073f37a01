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

// --- Password pages (password_dialogs.cpp) -----------------------------------------------------

// The set-password page (template 119).
INT_PTR SetPasswordDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// --- About box (about.cpp) ---------------------------------------------------------------------

// The About dialog (template 132); "OK" ends it.
INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
