// The handheld's shell: full-screen dialogs, the soft-key menu bar and the title bar.
//
// The screen has a title bar across the top (the foreground window's title, the Start icon and,
// for dialogs that ask for it, an "ok" or "X" button) and a menu bar across the bottom (the soft
// keys of the foreground window and the input-panel button), each 26 pixels high. A full-screen
// dialog fills the rest: 240 x 268 at 0,26 in portrait, 320 x 188 in landscape.
//
// The menu bar's soft keys are the top-level items of a MENU resource: an item with a command
// sends WM_COMMAND with that id to the menu bar's owner (the window given to SHCreateMenuBar);
// a popup item opens its menu, whose items do the same. The screen snapshot
// (platform/host/screen.h) shows the title bar and the menu bar of the window in front.
#pragma once

#include "platform/user.h"

// ---------------------------------------------------------------------------------------------
// SHInitDialog

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
using PSHINITDLGINFO = SHINITDLGINFO*;

inline constexpr DWORD SHIDIM_FLAGS = 0x0001;

inline constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;           // "ok" in the title bar: IDOK
inline constexpr DWORD SHIDIF_SIZEDLG = 0x0002;              // sized between title bar and menu bar
inline constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;    // the same, whatever the input panel
inline constexpr DWORD SHIDIF_SIPDOWN = 0x0008;              // the input panel goes down
inline constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;  // down to the bottom of the screen
inline constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;
inline constexpr DWORD SHIDIF_WANTSCROLLBAR = 0x0040;
inline constexpr DWORD SHIDIF_CANCELBUTTON = 0x0080;  // "X" in the title bar: IDCANCEL

// Sizes a dialog to the screen and sets up its title bar. Flags the shell does not know are
// ignored. FALSE (ERROR_INVALID_PARAMETER) without SHIDIM_FLAGS or for a window that is not a
// dialog.
BOOL SHInitDialog(PSHINITDLGINFO info);

// ---------------------------------------------------------------------------------------------
// SHCreateMenuBar

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;  // the MENU resource (or, with SHCMBF_HMENU too, its id)
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;  // out: the menu bar
    COLORREF clrBk;
};
using PSHMENUBARINFO = SHMENUBARINFO*;

inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;       // no soft keys
inline constexpr DWORD SHCMBF_HIDDEN = 0x0002;         // the bar starts hidden
inline constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;  // no input-panel button
inline constexpr DWORD SHCMBF_COLORBK = 0x0008;        // clrBk is the bar's colour
inline constexpr DWORD SHCMBF_HMENU = 0x0010;          // nToolBarId names a MENU resource

// Creates the menu bar of a window (replacing one it had). FALSE with ERROR_INVALID_PARAMETER
// for a bad size or window, the resource lookup's error when the MENU cannot be loaded.
BOOL SHCreateMenuBar(PSHMENUBARINFO info);
// The menu bar created for a window, or null.
HWND SHFindMenuBar(HWND hwnd);

// ---------------------------------------------------------------------------------------------
// SHFullScreen

inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// Shows or hides parts of the shell while `hwnd` (or the top-level window holding it) is in
// front. FALSE for an unknown window or contradicting flags (show and hide of the same part).
BOOL SHFullScreen(HWND hwnd, DWORD state);
