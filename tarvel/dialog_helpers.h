// What every page of tarvel shares: the page conventions (full screen, soft-key menu bar, no
// input-panel button, a bold header line drawn by hand, relayout when the screen turns), the
// running of a dialog from its template, and small helpers for text, numbers and the device's own
// phone number.
#pragma once

#include "platform/gdi.h"
#include "platform/strings.h"
#include "platform/types.h"
#include "platform/user.h"

// The caption of the message boxes that tell the owner what is wrong with an entry.
inline constexpr WCHAR kOops[] = u"Oops...";

// SHInitDialog flags of a full-screen page with the title bar's "X" (SHIDIF_SIZEDLGFULLSCREEN,
// SHIDIF_SIPDOWN, SHIDIF_CANCELBUTTON), and without it.
inline constexpr DWORD kFullScreenPage = 0x8C;
inline constexpr DWORD kFullScreenPageNoCancel = 0x0C;
// A pop-up that keeps its size and only sends the input panel down (SHIDIF_SIPDOWN).
inline constexpr DWORD kPopupBelowInputPanel = 0x08;

// Sets a page up as the pages do on WM_INITDIALOG: SHInitDialog with `flags`, and the soft-key
// menu bar from MENU resource `menu` of the program.
void InitPage(HWND page, DWORD flags, int menu);

// Runs the dialog of template `template_id` of the program's resources, modal, owned by `owner`
// (pages have none); its result, or -1 when the template is missing.
INT_PTR RunDialog(int template_id, DLGPROC proc, HWND owner = nullptr);

// Ends the program with exit code 0 through the normal exit path (exit handlers run): what most
// pages do on a close request.
[[noreturn]] void EndApplication();

// Gives the focus to a control of `page` when the page is in front. A page repaints while a
// message box of its own is up; taking the focus then would bring the page back over the box.
void FocusIfInFront(HWND page, int control);

// Whether two texts are the same, exactly.
inline bool TextIs(LPCWSTR text, LPCWSTR expected) {
    return lstrcmpW(text, expected) == 0;
}

// Shows or hides a control of `dialog`.
void ShowControl(HWND dialog, int control, bool shown);
// Whether a check box or radio button of `dialog` is checked, and checking or clearing it.
bool IsControlChecked(HWND dialog, int control);
void CheckControl(HWND dialog, int control, bool checked);

// Hides the input-panel button while `page` is in front.
void HideInputPanelButton(HWND page);

// The bold Tahoma of the header lines, made on first use and kept for the whole run.
HFONT GetHeaderFont();

// Draws `text` in the header font over the control's own template text: the control is painted
// here instead of by itself, word-wrapped, black, without prefix processing.
void DrawHeaderText(HWND control, LPCWSTR text);

// 1 when the screen is taller than wide (portrait), -1 when wider than tall, 0 when square.
int GetScreenOrientation();

// Re-applies template `template_id`'s positions, images and texts to the live controls of
// `page`, by control id, in one deferred batch. 1 on success; 0 when the template is missing or
// damaged, a control of it is not on the page (later controls are then left where they are), the
// batch fails, or more than one control has the id 0xFFFF (they cannot be told apart).
int RelayoutDialog(HINSTANCE instance, HWND page, int template_id);

// Takes out and frees the picture of every picture static of `page`. A picture static frees only
// the picture its template gave it; what ShowPicture or RelayoutDialog put in is the page's, so a
// page that swaps pictures calls this on WM_DESTROY.
void FreePictures(HWND page);

// UTF-16 units before the terminator; 0 for no text.
int TextLength(LPCWSTR text);

// The value of `text` in `radix` (2 to 36): digits and letters (either case) count by position,
// anything else adds nothing; 0 for an empty text or when a digit or letter is not below the
// radix.
long ParseNumber(LPCWSTR text, int radix);

// The device's own phone number: the address of line `line` (from 1) of the "Cellular Line"
// device, cut to `capacity` - 1 characters. S_OK with the number in `number`; E_FAIL when there
// is no such line or it has no number (nothing copied then); E_OUTOFMEMORY.
HRESULT ReadOwnPhoneNumber(LPWSTR number, int capacity, int line);
