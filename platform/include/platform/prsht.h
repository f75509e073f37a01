// Property sheets: a modal window of tabbed pages, each page a dialog from a template with its
// own dialog procedure.
//
// On the handheld a sheet fills the screen under the title bar, its tabs run along the bottom of
// the sheet, and the title bar's "ok" button closes it. A page is created the first time it is
// shown; its tab carries the title of its template (or pszTitle with PSP_USETITLE). Pages hear
// of changes through WM_NOTIFY with a PSHNOTIFY: PSN_SETACTIVE when they are shown,
// PSN_KILLACTIVE when the user leaves them (a non-zero DWL_MSGRESULT keeps the page), PSN_APPLY
// to every created page when the sheet closes with "ok", PSN_RESET when it is cancelled.
#pragma once

#include "platform/user.h"

PLATFORM_DECLARE_HANDLE(HPROPSHEETPAGE);

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT, PROPSHEETPAGEW*);
using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;  // PSP_DLGINDIRECT
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;  // PSP_USETITLE
    DLGPROC pfnDlgProc;
    LPARAM lParam;  // WM_INITDIALOG's lParam points at the page's copy of this structure
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;  // PSH_PROPSHEETPAGE
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;  // PSH_USECALLBACK
};
using LPPROPSHEETHEADERW = PROPSHEETHEADERW*;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// Page flags
inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;

// Page callback messages
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

// Sheet flags
inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_PROPTITLE = 0x0001;
inline constexpr DWORD PSH_USEHICON = 0x0002;
inline constexpr DWORD PSH_USEICONID = 0x0004;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_USECALLBACK = 0x0100;
inline constexpr DWORD PSH_USEPSTARTPAGE = 0x0800;
inline constexpr DWORD PSH_MAXIMIZE = 0x2000;

// Sheet callback messages: PSCB_GETVERSION is asked first (the answer is kept, not used),
// PSCB_INITIALIZED once the sheet and its first page exist.
inline constexpr UINT PSCB_INITIALIZED = 1;
inline constexpr UINT PSCB_PRECREATE = 2;
inline constexpr UINT PSCB_GETVERSION = 3;

// Notifications (WM_NOTIFY, code of the NMHDR)
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

inline constexpr UINT PSN_FIRST = 0u - 200u;
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// Sheet messages
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 111;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr WPARAM PSBTN_OK = 1;
inline constexpr WPARAM PSBTN_CANCEL = 5;

// The control id of the sheet's tabs.
inline constexpr int IDC_PROPSHEET_TABS = 0x3020;

// Runs the sheet modally. Returns 1 when it was closed with "ok", 0 when cancelled, -1 when it
// cannot be built (no pages, a page template that cannot be loaded).
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
