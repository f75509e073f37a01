// Property sheets: two pages from templates switched by the user, the sheet callback, the page
// notifications in order, pages that refuse to be left, closing, and what cannot be built.
#include <gtest/gtest.h>

#include "dialog_builder.h"
#include "platform/prsht.h"
#include "platform/host/screen.h"
#include "platform/shell.h"
#include "resource.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;
using platform::user::Screen;

namespace {

// What happened, in order: "callback 3", "115 WM_INITDIALOG", "126 PSN_SETACTIVE" ...
std::vector<std::string> events;
// Written into DWLP_MSGRESULT when page 115 gets PSN_KILLACTIVE. Nonzero makes the sheet keep that
// page and zero lets it go. SetUp resets it to 0 before each test.
LRESULT refuse_kill_active = 0;  // page 115's answer to PSN_KILLACTIVE
int callback_answer_asked = 0;

// Turns the notification codes the tests expect into names for the event list. Any other code is
// logged as its number, so an unexpected notification still makes the list differ.
std::string Code(UINT code) {
    switch (code) {
        case PSN_SETACTIVE:
            return "PSN_SETACTIVE";
        case PSN_KILLACTIVE:
            return "PSN_KILLACTIVE";
        case PSN_APPLY:
            return "PSN_APPLY";
        case PSN_RESET:
            return "PSN_RESET";
        case PSN_QUERYCANCEL:
            return "PSN_QUERYCANCEL";
        default:
            return "notify " + std::to_string(code);
    }
}

// Dialog procedure shared by both pages. id is the page's template id and prefixes each event, so
// the list shows which page got what.
INT_PTR PageProc(int id, HWND page, UINT message, WPARAM, LPARAM lparam) {
    const std::string who = std::to_string(id) + " ";
    switch (message) {
        case WM_INITDIALOG: {
            // A property-sheet page gets its own PROPSHEETPAGEW as WM_INITDIALOG's lParam. Logging
            // its lParam (70 for the first page, 71 for the second) shows which entry reached
            // which page.
            const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
            events.push_back(who + "WM_INITDIALOG lParam " + std::to_string(psp->lParam));
            // Each page asks for the input panel down and an empty menu bar without the
            // input-panel button. The first test checks that the screen then shows no soft keys
            // and no such button.
            SHINITDLGINFO info{SHIDIM_FLAGS, page, SHIDIF_SIPDOWN};
            SHInitDialog(&info);
            SHMENUBARINFO mb{};
            mb.cbSize = sizeof mb;
            mb.hwndParent = page;
            mb.dwFlags = SHCMBF_EMPTYBAR | SHCMBF_HIDESIPBUTTON;
            SHCreateMenuBar(&mb);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* nm = reinterpret_cast<const NMHDR*>(lparam);
            events.push_back(who + Code(nm->code));
            // Only page 115 may refuse. The answer goes through DWLP_MSGRESULT because a dialog
            // procedure's return value only says that it handled the message.
            if (nm->code == PSN_KILLACTIVE && id == IDD_PAGE_ONE) {
                SetWindowLongPtrW(page, DWLP_MSGRESULT, refuse_kill_active);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

INT_PTR PageOneProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    return PageProc(IDD_PAGE_ONE, page, message, wparam, lparam);
}
INT_PTR PageTwoProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    return PageProc(IDD_PAGE_TWO, page, message, wparam, lparam);
}

// Logs every sheet callback by its message number. PSCB_GETVERSION is counted and answered with a
// fixed number; everything else gets 0.
int SheetCallback(HWND, UINT message, LPARAM) {
    events.push_back("callback " + std::to_string(message));
    if (message == PSCB_GETVERSION) {
        ++callback_answer_asked;
        return 526;
    }
    return 0;
}

class PropertySheet : public ::testing::Test {
  protected:
    // gtest runs this before each test, and SheetsThatCannotBeBuilt runs it again for each case.
    // So every field is set from scratch: two pages from templates 115 and 126 with lParam 70 and
    // 71.
    void SetUp() override {
        events.clear();
        refuse_kill_active = 0;
        for (int i = 0; i < 2; ++i) {
            pages[i] = PROPSHEETPAGEW{};
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            pages[i].hInstance = nullptr;
            pages[i].pszTemplate = MAKEINTRESOURCEW(i == 0 ? IDD_PAGE_ONE : IDD_PAGE_TWO);
            pages[i].pfnDlgProc = i == 0 ? PageOneProc : PageTwoProc;
            pages[i].lParam = 70 + i;
        }
        header = PROPSHEETHEADERW{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_MAXIMIZE;
        header.pszCaption = u"Configuration";
        header.nPages = 2;
        header.nStartPage = 0;
        header.ppsp = pages;
        header.pfnCallback = SheetCallback;
    }
    PROPSHEETPAGEW pages[2];
    PROPSHEETHEADERW header;
};

// Screen check: IDC_PROPSHEET_TABS exists, is drawn as tabs, lists exactly these titles in this
// order and has the given index chosen.
std::function<bool(const Screen&)> TabsAre(std::vector<std::u16string> titles, int selected) {
    return [titles = std::move(titles), selected](const Screen& s) {
        const auto* tabs = s.Find(IDC_PROPSHEET_TABS);
        return tabs != nullptr && tabs->kind == "tabs" && tabs->items == titles &&
               tabs->selection == selected;
    };
}

TEST_F(PropertySheet, TwoPagesSwitchedByTheUser) {
    EXPECT_EQ(header.dwFlags, 0x2188u);
    Screen first;
    ScriptedUser user;
    // The script queued here plays while PropertySheetW below shows the sheet, and Finish then
    // reports failed steps. IDC_CHECK_ONE is still checked after coming back, so the first page
    // was only hidden while the second was shown.
    user.ExpectTitle(u"Configuration")
        .Expect("tabs titled from the page templates, the first chosen",
                TabsAre({u"Lock Criteria", u"When Locked"}, 0))
        .Do([&] { first = platform::user::TakeScreenSnapshot(); })
        .Click(IDC_CHECK_ONE)
        .ChooseTab(u"When Locked")
        .Expect("the second tab chosen", TabsAre({u"Lock Criteria", u"When Locked"}, 1))
        .ExpectVisible(IDC_NOTE)
        .ExpectVisible(IDC_CHECK_ONE, false)
        .ChooseTab(u"Lock Criteria")
        .ExpectChecked(IDC_CHECK_ONE)  // the page was kept, not made again
        .TapTitleButton();
    EXPECT_EQ(PropertySheetW(&header), 1);
    user.Finish();

    // Page 126 gets WM_INITDIALOG only when its tab is first chosen and after 115 agreed to be
    // left, yet its tab was titled from the start. Going back to 115 sends only PSN_SETACTIVE.
    // Closing with ok sends PSN_KILLACTIVE to the current page, then PSN_APPLY to each created
    // page in page order.
    const std::vector<std::string> expected = {
        "callback 3",         "115 WM_INITDIALOG lParam 70",
        "115 PSN_SETACTIVE",  "callback 1",
        "115 PSN_KILLACTIVE", "126 WM_INITDIALOG lParam 71",
        "126 PSN_SETACTIVE",  "126 PSN_KILLACTIVE",
        "115 PSN_SETACTIVE",  "115 PSN_KILLACTIVE",
        "115 PSN_APPLY",      "126 PSN_APPLY",
    };
    EXPECT_EQ(events, expected);

    // Full screen under the title bar with its "ok", the tabs along the bottom, the page above
    // them; the page's empty menu bar shows no soft keys.
    const auto* sheet = first.Foreground();
    ASSERT_NE(sheet, nullptr);
    // Same rectangle as a full-screen dialog in portrait. On the 240x320 screen the sheet runs
    // from 26, under the title bar, down to 294, which leaves 26 pixels at the bottom.
    EXPECT_EQ(sheet->rect, (RECT{0, 26, 240, 294}));
    EXPECT_EQ(first.title_bar.button, IDOK);
    ASSERT_TRUE(first.menu_bar);
    EXPECT_TRUE(first.menu_bar->soft_keys.empty());
    EXPECT_FALSE(first.menu_bar->sip_button);
    // The tab strip is the sheet's bottom 20 pixels (274..294), and the page sits above it.
    EXPECT_EQ(first.Find(IDC_PROPSHEET_TABS)->rect, (RECT{0, 274, 240, 294}));
    const std::string picture = platform::user::RenderScreen(first);
    EXPECT_NE(picture.find("[Lock Criteria] When Locked"), std::string::npos) << picture;
}

TEST_F(PropertySheet, APageThatRefusesToBeLeftKeepsItsTab) {
    // Page 115 refuses from the start, so choosing the second tab leaves the first chosen and
    // never creates page 126. The script allows leaving again before cancelling.
    refuse_kill_active = TRUE;
    ScriptedUser user;
    user.ChooseTab(u"When Locked")
        .Expect("the first tab still chosen", TabsAre({u"Lock Criteria", u"When Locked"}, 0))
        .ExpectVisible(IDC_CHECK_ONE)
        .Do([] { refuse_kill_active = FALSE; })
        .Escape();  // cancels the sheet
    // Escape makes the sheet return 0. Page 115 alone then gets PSN_QUERYCANCEL and PSN_RESET,
    // with no PSN_KILLACTIVE before them.
    EXPECT_EQ(PropertySheetW(&header), 0);
    user.Finish();
    const std::vector<std::string> expected = {
        "callback 3",         "115 WM_INITDIALOG lParam 70", "115 PSN_SETACTIVE", "callback 1",
        "115 PSN_KILLACTIVE", "115 PSN_QUERYCANCEL",         "115 PSN_RESET",
    };
    EXPECT_EQ(events, expected);
}

TEST_F(PropertySheet, InMemoryPagesAndTheirTitles) {
    DialogBuilder page(u"From memory", 0, 0, 160, 100, WS_CHILD | DS_CONTROL);
    page.Static(IDC_NOTE, u"Note", 4, 4, 100, 10);
    // Page two's template is built in memory rather than loaded as a resource. PSP_USETITLE makes
    // pszTitle its tab title, while page one's tab still takes its title from template 115.
    pages[1].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    pages[1].pResource = page.Template();
    pages[1].pszTitle = u"Own title";
    header.nStartPage = 1;
    ScriptedUser user;
    user.Expect("the second page shown first", TabsAre({u"Lock Criteria", u"Own title"}, 1))
        .ExpectVisible(IDC_NOTE)
        .TapTitleButton();
    EXPECT_EQ(PropertySheetW(&header), 1);
    user.Finish();
}

TEST_F(PropertySheet, SheetsThatCannotBeBuilt) {
    struct Case {
        const char* name;
        std::function<void(PROPSHEETHEADERW&, PROPSHEETPAGEW*)> change;
        DWORD error;
    };
    const Case cases[] = {
        {"no pages", [](PROPSHEETHEADERW& h, PROPSHEETPAGEW*) { h.nPages = 0; },
         ERROR_INVALID_PARAMETER},
        {"no page array", [](PROPSHEETHEADERW& h, PROPSHEETPAGEW*) { h.ppsp = nullptr; },
         ERROR_INVALID_PARAMETER},
        {"header size", [](PROPSHEETHEADERW& h, PROPSHEETPAGEW*) { h.dwSize = 4; },
         ERROR_INVALID_PARAMETER},
        {"page size", [](PROPSHEETHEADERW&, PROPSHEETPAGEW* p) { p[1].dwSize = 8; },
         ERROR_INVALID_PARAMETER},
        {"missing template",
         [](PROPSHEETHEADERW&, PROPSHEETPAGEW* p) { p[1].pszTemplate = MAKEINTRESOURCEW(999); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the fixture, so each case carries only its own one change.
        SetUp();
        c.change(header, pages);
        // 0xDEAD is a value none of the expected errors has, so a call that leaves the last error
        // alone fails the check.
        SetLastError(0xDEAD);
        EXPECT_EQ(PropertySheetW(&header), -1);
        EXPECT_EQ(GetLastError(), c.error);
        // A sheet that cannot be built reaches neither the callback nor any page, and it leaves no
        // window on the screen.
        EXPECT_TRUE(events.empty());  // nothing was called
        EXPECT_TRUE(platform::user::TakeScreenSnapshot().windows.empty());
    }
    SetLastError(0xDEAD);
    EXPECT_EQ(PropertySheetW(nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PropertySheet, TurningTheScreenResizesTheSheetAndItsPage) {
    RECT sheet{}, page{};
    ScriptedUser user;
    user.Rotate()
        .Do([&] {
            GetWindowRect(GetForegroundWindow(), &sheet);
            auto current = reinterpret_cast<HWND>(
                SendMessageW(GetForegroundWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
            GetWindowRect(current, &page);
        })
        .Rotate()
        .TapTitleButton();
    PropertySheetW(&header);
    user.Finish();
    // Read while turned: on the 320x240 screen the sheet spans 26..214. The page ends 20 pixels
    // higher, at 194, above the tab strip. The second Rotate turns the screen back before the
    // sheet closes.
    EXPECT_EQ(sheet, (RECT{0, 26, 320, 214}));
    EXPECT_EQ(page, (RECT{0, 26, 320, 194}));
}

}  // namespace
