// PropertySheetW: a full-screen modal sheet with a tab strip along its bottom and one page (a
// child dialog from a template) per tab, created the first time its tab is chosen.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "../user/controls/control.h"
#include "../user/dialog.h"
#include "platform/prsht.h"
#include "platform/host/resources.h"
#include "shell_internal.h"

namespace platform::shell {
namespace {

using user::DialogTemplate;
using user::Window;

// Height of the tab strip. The page area is the sheet's client area less this strip at the bottom.
constexpr int kTabHeight = 20;
// Tab control notifications, as the sheet hears of a tab the user chose.
constexpr UINT TCN_SELCHANGE = 0u - 551u;

// ---- The tab strip

struct TabState : user::ControlState {
    // One title per page, in page order, so a tab's index is its page's index.
    std::vector<std::u16string> titles;
    // The tab drawn as current; -1 until the sheet shows a page.
    int selected = -1;
    int requested = -1;  // the tab the user chose, while the sheet hears of it

    // Reports the strip to the window tree as its titles and current selection.
    void Describe(const Window&, user::WindowNode& node) const override {
        node.kind = "tabs";
        node.items = titles;
        node.selection = selected;
    }
};

// The user chose a tab: the sheet hears of it and switches pages (or keeps the page in view).
void ChooseTab(HWND tabs, int index) {
    // An index outside the titles, or a handle with no tab state, is dropped without notice.
    auto* s = user::ControlOf<TabState>(tabs);
    Window* w = user::Find(tabs);
    if (s == nullptr || w == nullptr || index < 0 || index >= static_cast<int>(s->titles.size())) {
        return;
    }
    // requested holds the index only while WM_NOTIFY is being sent; SheetProc reads it there. The
    // state is looked up again afterward in case the strip was destroyed during the send.
    s->requested = index;
    NMHDR nm{tabs, static_cast<UINT_PTR>(w->id), TCN_SELCHANGE};
    SendMessageW(w->parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(&nm));
    if (auto* still = user::ControlOf<TabState>(tabs); still != nullptr) {
        still->requested = -1;
    }
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = user::Find(hwnd);
    auto* s = user::ControlOf<TabState>(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_CREATE:
            // The tab state is attached here, so s is still null while WM_CREATE itself is
            // handled.
            w->control = std::make_unique<TabState>();
            return 0;
        case WM_LBUTTONDOWN:
            if (s != nullptr && !s->titles.empty()) {
                const int width = std::max(user::Width(w->rect), 1);
                const int x = static_cast<short>(LOWORD(lparam));
                // Maps x into equal-width tabs: with 3 tabs on a 240-pixel strip, x = 100 gives
                // 100 * 3 / 240 = 1, the second tab. The max with 1 keeps a zero-width strip from
                // dividing by zero. An x outside the strip gives an index that ChooseTab rejects.
                const int index = x * static_cast<int>(s->titles.size()) / width;
                // Routing the tap through WM_PLATFORM_PICK gives it the same handling as any other
                // sender of that message.
                SendMessageW(hwnd, user::WM_PLATFORM_PICK, static_cast<WPARAM>(index), 0);
            }
            return 0;
        case user::WM_PLATFORM_PICK:
            ChooseTab(hwnd, static_cast<int>(wparam));
            return 0;
        case WM_PAINT:
            user::PaintControl(hwnd, WM_CTLCOLORSTATIC);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

void RegisterTabClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        user::AddClass({.name = u"SysTabControl32", .proc = TabProc, .system = true});
    });
}

// ---- The sheet

struct Page {
    PROPSHEETPAGEW psp{};  // the page's own copy: WM_INITDIALOG points at it
    // Parsed once while the sheet is built; CreatePage restyles a copy.
    DialogTemplate dialog_template;
    // Resource id of the template; it stays 0 for in-memory templates and for templates named by
    // string.
    int template_id = 0;
    std::u16string title;
    // Null until the page is first shown.
    HWND hwnd = nullptr;
};

struct Sheet {
    // A copy of the caller's header. pfnCallback is cleared when the caller's structure is shorter
    // than the full header.
    PROPSHEETHEADERW header{};
    std::vector<Page> pages;
    // -1 until the first page is shown.
    int current = -1;
    HWND hwnd = nullptr;
    HWND tabs = nullptr;
};

Sheet* SheetOf(HWND hwnd) {
    // The Sheet pointer is stored in DWLP_USER during WM_INITDIALOG; messages before that find no
    // sheet.
    return reinterpret_cast<Sheet*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

// Sends a page notification; the page's answer (DWL_MSGRESULT).
LRESULT Notify(Sheet& sheet, const Page& page, UINT code) {
    // A page not yet created, or already destroyed, answers 0, which lets the caller carry on.
    if (page.hwnd == nullptr || !IsWindow(page.hwnd)) {
        return 0;
    }
    PSHNOTIFY n{{sheet.hwnd, 0, code}, 0};
    // The result slot is cleared first, so a page that ignores the notification answers 0 and not
    // a leftover result.
    SetWindowLongPtrW(page.hwnd, DWLP_MSGRESULT, 0);
    SendMessageW(page.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    // The page may destroy itself while handling the notification; it then answers 0.
    return IsWindow(page.hwnd) ? GetWindowLongPtrW(page.hwnd, DWLP_MSGRESULT) : 0;
}

RECT PageArea(HWND sheet) {
    RECT r{};
    GetClientRect(sheet, &r);
    // Clamped so a client area shorter than the strip gives an empty page area, not a negative
    // height.
    r.bottom = std::max(r.top, r.bottom - kTabHeight);
    return r;
}

// Places the tab strip along the bottom at full width, and sizes every page created so far to the
// page area at the sheet's top-left corner.
void Layout(Sheet& sheet) {
    RECT client{};
    GetClientRect(sheet.hwnd, &client);
    const RECT area = PageArea(sheet.hwnd);
    if (sheet.tabs != nullptr) {
        SetWindowPos(sheet.tabs, nullptr, 0, area.bottom, user::Width(client), kTabHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const Page& page : sheet.pages) {
        if (page.hwnd != nullptr) {
            SetWindowPos(page.hwnd, nullptr, 0, 0, user::Width(area), user::Height(area),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

bool CreatePage(Sheet& sheet, Page& page) {
    // A page callback that returns 0 for PSPCB_CREATE stops the page from being made, and the
    // switch to it fails.
    if (page.psp.dwFlags & PSP_USECALLBACK && page.psp.pfnCallback != nullptr &&
        page.psp.pfnCallback(nullptr, PSPCB_CREATE, &page.psp) == 0) {
        return false;
    }
    DialogTemplate t = page.dialog_template;
    // Turns the template into a borderless child control. Popup, caption, system menu and
    // visibility are removed, so the page stays hidden until SwitchTo shows it.
    t.style =
        (t.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_SYSMENU)) | WS_CHILD | DS_CONTROL;
    t.x = 0;
    t.y = 0;
    // The WM_INITDIALOG lparam is the page's psp inside sheet.pages. That address holds because
    // every page is added to the vector before the sheet window exists.
    page.hwnd = user::CreateDialogFromTemplate(
        page.psp.hInstance, t, sheet.hwnd, page.psp.pfnDlgProc, reinterpret_cast<LPARAM>(&page.psp),
        false, page.template_id);
    if (page.hwnd == nullptr) {
        return false;
    }
    const RECT area = PageArea(sheet.hwnd);
    SetWindowPos(page.hwnd, nullptr, 0, 0, user::Width(area), user::Height(area),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Shows page `index`: the page in view may refuse to be left (PSN_KILLACTIVE).
bool SwitchTo(Sheet& sheet, int index) {
    // Asking for the page already in view succeeds without doing anything. Any other index outside
    // the pages fails.
    if (index < 0 || index >= static_cast<int>(sheet.pages.size()) || index == sheet.current) {
        return index == sheet.current;
    }
    Page* old =
        sheet.current >= 0 ? &sheet.pages[static_cast<std::size_t>(sheet.current)] : nullptr;
    // A nonzero PSN_KILLACTIVE answer keeps the old page in view and changes nothing.
    if (old != nullptr && Notify(sheet, *old, PSN_KILLACTIVE) != 0) {
        return false;
    }
    Page& page = sheet.pages[static_cast<std::size_t>(index)];
    if (page.hwnd == nullptr && !CreatePage(sheet, page)) {
        return false;
    }
    // PSN_SETACTIVE's answer is not used. The sheet only checks that neither window was destroyed
    // while it was handled.
    Notify(sheet, page, PSN_SETACTIVE);
    if (!IsWindow(sheet.hwnd) || !IsWindow(page.hwnd)) {
        return false;
    }
    ShowWindow(page.hwnd, SW_SHOW);
    if (old != nullptr && old->hwnd != nullptr) {
        ShowWindow(old->hwnd, SW_HIDE);
    }
    // current changes only after every check has passed, so a failure leaves the previous page
    // current.
    sheet.current = index;
    if (auto* tabs = user::ControlOf<TabState>(sheet.tabs); tabs != nullptr) {
        tabs->selected = index;
        InvalidateRect(sheet.tabs, nullptr, TRUE);
    }
    // Focus goes to the page's first tab-stop control, if it has one.
    if (HWND focus = GetNextDlgTabItem(page.hwnd, nullptr, FALSE); focus != nullptr) {
        SetFocus(focus);
    }
    return true;
}

// On OK the page in view is asked to validate with PSN_KILLACTIVE; on Cancel it gets
// PSN_QUERYCANCEL. A nonzero answer keeps the sheet open.
void Close(Sheet& sheet, bool ok) {
    if (sheet.current >= 0) {
        Page& page = sheet.pages[static_cast<std::size_t>(sheet.current)];
        if (Notify(sheet, page, ok ? PSN_KILLACTIVE : PSN_QUERYCANCEL) != 0) {
            return;
        }
    }
    // Then each page in order, created or not, gets PSN_APPLY or PSN_RESET, and pages never
    // created answer 0. On OK, PSNRET_INVALID_NOCHANGEPAGE shows the refusing page and stops,
    // while PSNRET_INVALID stops with the current page kept. Pages earlier in the list have
    // already received PSN_APPLY.
    for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
        const LRESULT answer = Notify(sheet, sheet.pages[i], ok ? PSN_APPLY : PSN_RESET);
        if (!IsWindow(sheet.hwnd)) {
            return;
        }
        if (ok && answer == PSNRET_INVALID_NOCHANGEPAGE) {
            SwitchTo(sheet, static_cast<int>(i));
            return;
        }
        if (ok && answer == PSNRET_INVALID) {
            return;
        }
    }
    // 1 for OK and 0 for Cancel becomes the dialog's result.
    EndDialog(sheet.hwnd, ok ? 1 : 0);
}

INT_PTR SheetProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // lparam is the Sheet that PropertySheetW keeps on its stack for the whole modal loop.
        auto* sheet = reinterpret_cast<Sheet*>(lparam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
        sheet->hwnd = hwnd;
        Window* w = user::Find(hwnd);
        user::ShellInfo& info = ShellOf(*w);
        // The sheet marks itself as a sized full-screen dialog with OK on its title bar, as
        // SHInitDialog would for SHIDIF_DONEBUTTON.
        info.initialized = true;
        info.sized = true;
        info.flags = SHIDIF_SIZEDLGFULLSCREEN;
        info.title_button = IDOK;
        InstallInputHooks();
        const RECT r = user::ShellWorkArea(false);
        SetWindowPos(hwnd, nullptr, r.left, r.top, user::Width(r), user::Height(r),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RegisterTabClass();
        // Created at zero size; Layout places it.
        sheet->tabs = CreateWindowExW(
            0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_PROPSHEET_TABS)), nullptr, nullptr);
        // The titles are added after creation because the tab state only exists once WM_CREATE has
        // run.
        if (auto* tabs = user::ControlOf<TabState>(sheet->tabs); tabs != nullptr) {
            for (const Page& page : sheet->pages) {
                tabs->titles.push_back(page.title);
            }
        }
        Layout(*sheet);
        const UINT start =
            sheet->header.nStartPage < sheet->pages.size() ? sheet->header.nStartPage : 0;
        if (!SwitchTo(*sheet, static_cast<int>(start))) {
            // If the start page cannot be shown, the dialog ends with -1.
            EndDialog(hwnd, -1);
            return FALSE;
        }
        if ((sheet->header.dwFlags & PSH_USECALLBACK) && sheet->header.pfnCallback != nullptr) {
            sheet->header.pfnCallback(hwnd, PSCB_INITIALIZED, 0);
        }
        return FALSE;  // the page has the focus
    }
    Sheet* sheet = SheetOf(hwnd);
    if (sheet == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            // Both buttons go through Close, which may keep the sheet open.
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                Close(*sheet, LOWORD(wparam) == IDOK);
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            const auto* nm = reinterpret_cast<const NMHDR*>(lparam);
            // Only the strip's own TCN_SELCHANGE switches pages, using the index ChooseTab left in
            // requested. Every WM_NOTIFY returns TRUE.
            if (nm != nullptr && nm->hwndFrom == sheet->tabs && nm->code == TCN_SELCHANGE) {
                if (auto* tabs = user::ControlOf<TabState>(sheet->tabs); tabs != nullptr) {
                    SwitchTo(*sheet, tabs->requested);
                }
            }
            return TRUE;
        }
        case WM_SIZE:
            Layout(*sheet);
            return TRUE;
        case PSM_SETCURSEL:
            // SwitchTo's result, 1 or 0, is the message's answer.
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, SwitchTo(*sheet, static_cast<int>(wparam)));
            return TRUE;
        case PSM_GETCURRENTPAGEHWND:
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                              sheet->current >= 0
                                  ? reinterpret_cast<LONG_PTR>(
                                        sheet->pages[static_cast<std::size_t>(sheet->current)].hwnd)
                                  : 0);
            return TRUE;
        case PSM_PRESSBUTTON:
            if (wparam == PSBTN_OK || wparam == PSBTN_CANCEL) {
                // Posted, so the press is acted on after the sender's message returns, through the
                // same WM_COMMAND path as the title button.
                PostMessageW(hwnd, WM_COMMAND, wparam == PSBTN_OK ? IDOK : IDCANCEL, 0);
            }
            return TRUE;
        // Accepted with nothing to update.
        case PSM_CHANGED:
            return TRUE;
        default:
            return FALSE;
    }
}

// A page's template: in memory (PSP_DLGINDIRECT) or a resource of its instance.
std::expected<DialogTemplate, DWORD> PageTemplate(const PROPSHEETPAGEW& psp) {
    if (psp.dwFlags & PSP_DLGINDIRECT) {
        if (psp.pResource == nullptr) {
            // A PSP_DLGINDIRECT page with no template is refused.
            return std::unexpected(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
        // An in-memory template carries no size; the parser reads only what its fields say.
        return user::ParseDialogTemplate(
            {reinterpret_cast<const std::byte*>(psp.pResource), std::size_t{1} << 20});
    }
    // pszTemplate may be a resource id or a name; it is passed on to resources::Find as given.
    auto data = resources::Find(psp.hInstance, RT_DIALOG, psp.pszTemplate);
    if (!data) {
        return std::unexpected(data.error());
    }
    return user::ParseDialogTemplate(*data);
}

std::u16string PageTitle(const PROPSHEETPAGEW& psp, const DialogTemplate& t) {
    // Without PSP_USETITLE, or with a null title, the tab shows the template's caption.
    if ((psp.dwFlags & PSP_USETITLE) == 0 || psp.pszTitle == nullptr) {
        return t.title;
    }
    if (IS_INTRESOURCE(psp.pszTitle)) {
        // A title given as a resource id is loaded into 128 characters, so a longer string is cut
        // short.
        WCHAR buffer[128] = {};
        LoadStringW(psp.hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(psp.pszTitle)),
                    buffer, 128);
        return buffer;
    }
    return psp.pszTitle;
}

}  // namespace
}  // namespace platform::shell

using namespace platform;
using namespace platform::shell;

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
    // The header must reach pfnCallback, have at least one page, and give its pages as an array of
    // PROPSHEETPAGEW structures (PSH_PROPSHEETPAGE).
    if (header == nullptr || header->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback) ||
        header->nPages == 0 || (header->dwFlags & PSH_PROPSHEETPAGE) == 0 ||
        header->ppsp == nullptr) {
        // Pages made by CreatePropertySheetPageW are not offered on this platform.
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet sheet;
    sheet.header = *header;
    // Unless the header is full size, the copied pfnCallback is dropped, so a short header never
    // has its callback called.
    if (header->dwSize < sizeof(PROPSHEETHEADERW)) {
        sheet.header.pfnCallback = nullptr;
    }
    const auto* page_bytes = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
        // Each page structure is as long as its dwSize says.
        const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(page_bytes);
        if (psp->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        Page page;
        // At most the known size is copied. A shorter structure leaves the rest of psp zero from
        // its initializer.
        std::memcpy(&page.psp, psp, std::min<std::size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)));
        auto t = PageTemplate(page.psp);
        if (!t) {
            SetLastError(t.error());
            return -1;
        }
        page.dialog_template = std::move(*t);
        // Only a resource template named by number keeps an id.
        if ((page.psp.dwFlags & PSP_DLGINDIRECT) == 0 && IS_INTRESOURCE(page.psp.pszTemplate)) {
            page.template_id = static_cast<int>(reinterpret_cast<UINT_PTR>(page.psp.pszTemplate));
        }
        page.title = PageTitle(page.psp, page.dialog_template);
        sheet.pages.push_back(std::move(page));
        // The next page starts dwSize bytes on, so page structures longer or shorter than this
        // platform's PROPSHEETPAGEW are stepped over correctly.
        page_bytes += psp->dwSize;
    }
    if ((sheet.header.dwFlags & PSH_USECALLBACK) && sheet.header.pfnCallback != nullptr) {
        // PSCB_GETVERSION is sent with a null handle before any window exists, and its answer is
        // not used.
        sheet.header.pfnCallback(nullptr, PSCB_GETVERSION, 0);
    }
    user::DialogTemplate frame;
    frame.style = WS_POPUP | WS_CAPTION;
    // A starting size only; WM_INITDIALOG resizes the sheet to the work area.
    frame.cx = 160;
    frame.cy = 160;
    // A caption given as a resource id is not loaded, so the frame then has no title.
    if (header->pszCaption != nullptr && !IS_INTRESOURCE(header->pszCaption)) {
        frame.title = header->pszCaption;
    }
    HWND hwnd =
        user::CreateDialogFromTemplate(header->hInstance, frame, header->hwndParent, &SheetProc,
                                       reinterpret_cast<LPARAM>(&sheet), true, 0);
    if (hwnd == nullptr) {
        return -1;
    }
    // Runs until Close or a failed start calls EndDialog. sheet stays in this stack frame
    // throughout, so the pointers held by SheetProc and the pages stay valid.
    const INT_PTR result = user::RunModalLoop(hwnd);
    // After the loop, every page with a callback gets PSPCB_RELEASE, including pages that were
    // never created.
    for (Page& page : sheet.pages) {
        if ((page.psp.dwFlags & PSP_USECALLBACK) && page.psp.pfnCallback != nullptr) {
            page.psp.pfnCallback(nullptr, PSPCB_RELEASE, &page.psp);
        }
    }
    return result;
}
