// The shell: full-screen sizing in both orientations, the title-bar button, soft keys and popup
// menus, SHFullScreen's state, and the screen's plain-text picture with the shell's bars.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "dialog_builder.h"
#include "message_log.h"
#include "platform/gdi.h"
#include "platform/host/screen.h"
#include "platform/shell.h"
#include "resource.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;
using platform::user::Screen;
using user_tests::Expected;
using user_tests::MessageLog;

namespace {

// What the dialog procedure of a test does when it is created.
struct PageSetup {
    // Flags passed to SHInitDialog, which is only called when init is true.
    DWORD init_flags = 0;
    bool init = true;
    // Also used as the SHMENUBARINFO dwFlags.
    DWORD bar_flags = 0;  // 0: no menu bar
    // Resource id passed as nToolBarId.
    UINT menu = IDM_MAIN;
};

// Globals, because a dialog procedure has no fixture to reach. SetUp points current_log at the
// fixture's log, and TearDown clears it.
PageSetup current_setup;
MessageLog* current_log = nullptr;

// Logs WM_COMMAND and WM_SIZE before handling them. IDOK and IDCANCEL end the dialog with their
// own id, so Run returns the button that closed it. Other commands are only logged.
INT_PTR ShellDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (current_log != nullptr && (message == WM_COMMAND || message == WM_SIZE)) {
        current_log->Add(dialog, message, wparam, lparam);
    }
    switch (message) {
        case WM_INITDIALOG: {
            if (current_setup.init) {
                SHINITDLGINFO info{SHIDIM_FLAGS, dialog, current_setup.init_flags};
                EXPECT_TRUE(SHInitDialog(&info));
            }
            if (current_setup.bar_flags != 0) {
                SHMENUBARINFO mb{};
                mb.cbSize = sizeof(mb);
                mb.hwndParent = dialog;
                mb.dwFlags = current_setup.bar_flags;
                mb.nToolBarId = current_setup.menu;
                mb.hInstRes = nullptr;
                EXPECT_TRUE(SHCreateMenuBar(&mb));
                EXPECT_NE(mb.hwndMB, nullptr);
                // SHFindMenuBar must find the same bar that SHCreateMenuBar reported.
                EXPECT_EQ(SHFindMenuBar(dialog), mb.hwndMB);
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wparam));
            }
            return TRUE;
        default:
            return FALSE;
    }
}

class Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        current_log = &log;
        current_setup = {};
    }
    void TearDown() override {
        current_log = nullptr;
        // Puts the screen back in portrait, even after a test that stopped while it was turned.
        platform::user::SetScreenSize(240, 320);
    }
    // Shows a 10,10 100x60 modal dialog with one static control, id 1001. It returns the dialog's
    // EndDialog value, once the scripted user has closed it.
    INT_PTR Run(PageSetup setup, std::u16string_view title = u"Tarvel") {
        current_setup = setup;
        DialogBuilder b(title, 10, 10, 100, 60);
        b.Font(8, u"MS Shell Dlg").Static(1001, u"Placeholder", 4, 4, 90, 10);
        return DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, ShellDialogProc, 0);
    }
    // Wraps a check in a script step that takes a fresh snapshot when the step runs, not when the
    // script is built.
    std::function<void()> Check(std::function<void(const Screen&)> check) {
        return [check] { check(platform::user::TakeScreenSnapshot()); };
    }
    MessageLog log;
};

// The log's WM_COMMAND messages only.
MessageLog Commands(const MessageLog& all) {
    // Copies only the WM_COMMAND entries, so WM_SIZE entries from rotations do not upset command
    // matches.
    MessageLog out;
    for (const auto& e : all.entries()) {
        if (e.message == WM_COMMAND) {
            out.Add(e.hwnd, e.message, e.wparam, e.lparam);
        }
    }
    return out;
}

RECT WindowRectOfFront() {
    // Starts at -1 on every side, a rectangle none of the expected ones has.
    RECT r{-1, -1, -1, -1};
    GetWindowRect(GetForegroundWindow(), &r);
    return r;
}

struct SizingCase {
    const char* name;
    DWORD flags;
    RECT portrait;
    RECT landscape;
};

// The template's own rectangle: 10,10 100x60 dialog units.
constexpr RECT kTemplateRect{15, 16, 165, 114};

// Portrait and landscape rectangles for each SHInitDialog flag set. With a menu bar the dialog
// runs from 26 to 26 pixels short of the screen's height (294 on 320, 214 on 240). Without one it
// reaches the bottom edge. An unknown bit changes nothing, and SHIDIF_SIPDOWN alone keeps the
// template's rectangle.
const SizingCase kSizing[] = {
    {"full screen, input panel down, X",
     SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_CANCELBUTTON,
     {0, 26, 240, 294},
     {0, 26, 320, 214}},
    {"sized with an unknown bit",
     SHIDIF_SIZEDLG | SHIDIF_SIPDOWN | 0x40000000,
     {0, 26, 240, 294},
     {0, 26, 320, 214}},
    {"full screen without menu bar",
     SHIDIF_SIPDOWN | SHIDIF_FULLSCREENNOMENUBAR,
     {0, 26, 240, 320},
     {0, 26, 320, 240}},
    {"input panel down only: keeps its size", SHIDIF_SIPDOWN, kTemplateRect, kTemplateRect},
};

TEST_F(Shell, InitDialogSizesToTheScreenInBothOrientations) {
    for (const SizingCase& c : kSizing) {
        SCOPED_TRACE(c.name);
        log.Clear();
        RECT portrait{}, landscape{};
        int cx = 0, cy = 0;
        ScriptedUser user;
        user.Do([&] { portrait = WindowRectOfFront(); })
            .Rotate()
            .Do([&] {
                landscape = WindowRectOfFront();
                cx = GetSystemMetrics(SM_CXSCREEN);
                cy = GetSystemMetrics(SM_CYSCREEN);
            })
            .Rotate()
            .Escape();
        // Escape ends each case with IDCANCEL. cx and cy were read while turned, so they must be
        // 320x240.
        EXPECT_EQ(Run({.init_flags = c.flags}), IDCANCEL);
        user.Finish();
        EXPECT_EQ(portrait, c.portrait);
        EXPECT_EQ(landscape, c.landscape);
        EXPECT_EQ(cx, 320);
        EXPECT_EQ(cy, 240);
        // Each turn of the screen sent WM_SIZE with the size the dialog then had.
        std::vector<LPARAM> sizes;
        for (const auto& e : log.entries()) {
            if (e.message == WM_SIZE) {
                sizes.push_back(e.lparam);
            }
        }
        // Expected WM_SIZE lParams, as width and height. For the first case that is 240x268 in
        // portrait and 320x188 in landscape.
        const LPARAM first =
            MAKELPARAM(c.portrait.right - c.portrait.left, c.portrait.bottom - c.portrait.top);
        const LPARAM turned =
            MAKELPARAM(c.landscape.right - c.landscape.left, c.landscape.bottom - c.landscape.top);
        ASSERT_GE(sizes.size(), 2u);
        // The last two WM_SIZE messages come from the two turns: first the landscape size, then
        // the portrait size back.
        EXPECT_EQ(sizes[sizes.size() - 2], turned);
        EXPECT_EQ(sizes.back(), first);
    }
}

// A zero mask gives ERROR_INVALID_PARAMETER, and 0x1234 names no window, so it gives
// ERROR_INVALID_WINDOW_HANDLE. The null call checks only the FALSE result.
TEST_F(Shell, InitDialogRefusesBadArguments) {
    SHINITDLGINFO no_mask{0, nullptr, SHIDIF_SIZEDLGFULLSCREEN};
    SetLastError(0xDEAD);
    EXPECT_FALSE(SHInitDialog(&no_mask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SHInitDialog(nullptr));
    SHINITDLGINFO no_window{SHIDIM_FLAGS, reinterpret_cast<HWND>(0x1234), SHIDIF_SIPDOWN};
    SetLastError(0xDEAD);
    EXPECT_FALSE(SHInitDialog(&no_window));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

struct ButtonCase {
    DWORD flags;
    int button;
};

TEST_F(Shell, TitleBarButtonSendsItsCommand) {
    for (const ButtonCase& c :
         {ButtonCase{SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN, IDOK},
          ButtonCase{SHIDIF_CANCELBUTTON | SHIDIF_SIZEDLGFULLSCREEN, IDCANCEL},
          ButtonCase{SHIDIF_DONEBUTTON | SHIDIF_CANCELBUTTON, IDOK}}) {
        SCOPED_TRACE(c.flags);
        log.Clear();
        int shown = -1;
        ScriptedUser user;
        user.Do(Check([&](const Screen& s) { shown = s.title_bar.button; })).TapTitleButton();
        EXPECT_EQ(Run({.init_flags = c.flags}), c.button);
        user.Finish();
        EXPECT_EQ(shown, c.button);
        // The tap sends WM_COMMAND with the button's id and notification code 0.
        EXPECT_TRUE(Commands(log).Matches({{WM_COMMAND, MAKEWPARAM(c.button, 0)}}));
    }
    // Without either flag there is no button.
    int shown = -1;
    ScriptedUser user;
    user.Do(Check([&](const Screen& s) { shown = s.title_bar.button; })).Escape();
    Run({.init_flags = SHIDIF_SIZEDLGFULLSCREEN});
    user.Finish();
    EXPECT_EQ(shown, 0);
}

TEST_F(Shell, SoftKeysAndPopupMenuSendTheirCommandsToTheOwner) {
    std::vector<int> open_seen;
    // Each open() step records which top-level menu of the bar is open, with -1 for none.
    auto open = [&] {
        return Check([&](const Screen& s) { open_seen.push_back(s.menu_bar->open); });
    };
    ScriptedUser user;
    user.ExpectSoftKeys({u"Lock Now", u"Options"})
        .Choose(u"Lock Now")
        .Choose(u"Options")
        .Do(open())
        .Choose(u"Set Password")  // '&' left out
        .Do(open())
        .Tap(60, 307)   // the left soft key
        .Tap(180, 307)  // the right one opens the popup ...
        .Do(open())
        .Tap(170, 231)  // ... whose third item is "&Configure"
        .Tap(180, 307)
        .Tap(170, 249)  // the grayed item does nothing and closes the menu
        .Do(open())
        .Tap(180, 307)
        .Tap(20, 100)  // a tap elsewhere only closes the menu
        .Do(open())
        .Choose(IDM_ABOUT)
        .Escape();
    EXPECT_EQ(Run({.init_flags = SHIDIF_SIZEDLGFULLSCREEN,
                   .bar_flags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON}),
              IDCANCEL);
    user.Finish();
    // The grayed item and the tap elsewhere send nothing. So five menu commands arrive, then the
    // IDCANCEL that Escape sends as a BN_CLICKED.
    const std::vector<Expected> commands = {
        {WM_COMMAND, MAKEWPARAM(IDM_LOCK_NOW, 0)}, {WM_COMMAND, MAKEWPARAM(IDM_SET_PASSWORD, 0)},
        {WM_COMMAND, MAKEWPARAM(IDM_LOCK_NOW, 0)}, {WM_COMMAND, MAKEWPARAM(IDM_CONFIGURE, 0)},
        {WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0)},    {WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
    };
    EXPECT_TRUE(Commands(log).Matches(commands));
    for (const auto& e : log.entries()) {
        if (e.message == WM_COMMAND && LOWORD(e.wparam) != IDCANCEL) {
            EXPECT_EQ(e.lparam, 0);  // menus name no control
        }
    }
    // Options is open after choosing it (1) and closed after choosing Set Password (-1). It is
    // open again after the tap on the right key. It is closed after the grayed item and after the
    // tap elsewhere.
    EXPECT_EQ(open_seen, (std::vector<int>{1, -1, 1, -1, -1}));
}

TEST_F(Shell, ChoosingWhatTheMenuBarDoesNotHaveFailsTheStep) {
    for (bool by_label : {true, false}) {
        ScriptedUser user;
        if (by_label) {
            user.Choose(u"Configure now");
        } else {
            user.Choose(4242);
        }
        auto run = [&] {
            Run({.init_flags = SHIDIF_SIZEDLGFULLSCREEN, .bar_flags = SHCMBF_HMENU});
            user.Finish();
        };
        // A missing label and a missing id must both fail the step with the same message, as a
        // nonfatal failure.
        EXPECT_NONFATAL_FAILURE(run(), "the menu bar has no item");
    }
}

struct FullScreenCase {
    DWORD state;
    BOOL result;
    bool start_icon;
    bool sip_button;
    bool title_bar;
};

TEST_F(Shell, FullScreenStateShowsInTheSnapshot) {
    // Each case is a state, SHFullScreen's result, and whether the start icon, the input-panel
    // button and the title bar show. Showing and hiding the same thing at once is refused with
    // ERROR_INVALID_PARAMETER and changes nothing. SHFS_HIDETASKBAR hides the title bar.
    const FullScreenCase cases[] = {
        {SHFS_HIDESIPBUTTON, TRUE, true, false, true},
        {SHFS_HIDESTARTICON, TRUE, false, true, true},
        {SHFS_HIDESTARTICON | SHFS_HIDESIPBUTTON | SHFS_HIDETASKBAR, TRUE, false, false, false},
        {SHFS_SHOWSIPBUTTON | SHFS_HIDESIPBUTTON, FALSE, true, true, true},
        {SHFS_SHOWSTARTICON | SHFS_HIDESTARTICON, FALSE, true, true, true},
    };
    for (const FullScreenCase& c : cases) {
        SCOPED_TRACE(c.state);
        Screen seen;
        BOOL result = -1;
        DWORD error = 0;
        ScriptedUser user;
        user.Do([&] {
                SetLastError(0xDEAD);
                // Passes the static control, not the dialog, and still changes the screen's bars.
                result = SHFullScreen(GetDlgItem(GetForegroundWindow(), 1001), c.state);
                error = GetLastError();
                seen = platform::user::TakeScreenSnapshot();
            })
            .Escape();
        Run({.init_flags = SHIDIF_SIZEDLGFULLSCREEN, .bar_flags = SHCMBF_HMENU});
        user.Finish();
        EXPECT_EQ(result, c.result);
        // On success the last error stays at the 0xDEAD set before the call.
        EXPECT_EQ(error, c.result ? 0xDEADu : static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(seen.title_bar.start_icon, c.start_icon);
        ASSERT_TRUE(seen.menu_bar);
        EXPECT_EQ(seen.menu_bar->sip_button, c.sip_button);
        EXPECT_EQ(seen.title_bar.visible, c.title_bar);
    }
    SetLastError(0xDEAD);
    EXPECT_FALSE(SHFullScreen(reinterpret_cast<HWND>(0x1234), SHFS_HIDESIPBUTTON));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Shell, CreateMenuBarChecksItsArguments) {
    HWND window = nullptr;
    struct Case {
        const char* name;
        DWORD cb_size;
        bool real_window;
        DWORD flags;
        UINT menu;
        BOOL result;
        DWORD error;
    };
    // Each case is a size, a real or unknown parent, flags, menu id and the expected result and
    // error. The empty-bar case succeeds with the missing menu 999 because it reads no menu, and
    // success leaves the last error alone.
    const Case cases[] = {
        {"no size", 0, true, SHCMBF_HMENU, IDM_MAIN, FALSE, ERROR_INVALID_PARAMETER},
        {"no window", sizeof(SHMENUBARINFO), false, SHCMBF_HMENU, IDM_MAIN, FALSE,
         ERROR_INVALID_WINDOW_HANDLE},
        {"missing menu", sizeof(SHMENUBARINFO), true, SHCMBF_HMENU, 999, FALSE,
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"empty bar needs no menu", sizeof(SHMENUBARINFO), true,
         SHCMBF_EMPTYBAR | SHCMBF_HIDESIPBUTTON, 999, TRUE, 0xDEAD},
        {"menu", sizeof(SHMENUBARINFO), true, SHCMBF_HMENU, IDM_OKCANCEL, TRUE, 0xDEAD},
    };
    std::vector<std::pair<BOOL, DWORD>> got;
    std::vector<HWND> bars;
    ScriptedUser user;
    user.Do([&] {
            window = GetForegroundWindow();
            for (const Case& c : cases) {
                SHMENUBARINFO mb{};
                mb.cbSize = c.cb_size;
                mb.hwndParent = c.real_window ? window : reinterpret_cast<HWND>(0x1234);
                mb.dwFlags = c.flags;
                mb.nToolBarId = c.menu;
                // 0x5678 lets the test see whether a failing call wrote hwndMB.
                mb.hwndMB = reinterpret_cast<HWND>(0x5678);
                SetLastError(0xDEAD);
                const BOOL result = SHCreateMenuBar(&mb);
                got.emplace_back(result, GetLastError());
                bars.push_back(mb.hwndMB);
            }
        })
        .ExpectSoftKeys({u"OK", u"Cancel"})  // the last bar replaced the others
        .Escape();
    Run({.init_flags = SHIDIF_SIZEDLGFULLSCREEN});
    user.Finish();
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(got[i].first, cases[i].result);
        EXPECT_EQ(got[i].second, cases[i].error);
        if (!cases[i].result) {
            EXPECT_EQ(bars[i], reinterpret_cast<HWND>(0x5678));  // left untouched
        }
    }
    // bars[3] is the empty bar, destroyed when the IDM_OKCANCEL bar replaced it.
    EXPECT_FALSE(IsWindow(bars[3]));  // replaced by the next bar
}

// On WM_PAINT it paints a heading into control 1001's client area and hides the input-panel
// button. It returns FALSE, and every other message goes to ShellDialogProc.
INT_PTR HeaderPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HWND heading = GetDlgItem(dialog, 1001);
        if (HDC dc = BeginPaint(heading, &ps); dc != nullptr) {
            RECT r;
            GetClientRect(heading, &r);
            DrawTextW(dc, u"Auto Lock: ", -1, &r, DT_WORDBREAK | DT_NOPREFIX);
            EndPaint(heading, &ps);
        }
        SHFullScreen(dialog, SHFS_HIDESIPBUTTON);
        return FALSE;
    }
    return ShellDialogProc(dialog, message, wparam, lparam);
}

TEST_F(Shell, PictureShowsTitleSoftKeysAndPaintedText) {
    // Set directly because this test uses its own template and procedure rather than Run.
    current_setup = {.init_flags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_CANCELBUTTON,
                     .bar_flags = SHCMBF_HMENU};
    std::string picture;
    ScriptedUser user;
    user.Choose(u"Options")
        .Do(Check([&](const Screen& s) { picture = platform::user::RenderScreen(s); }))
        .Escape();
    DialogBuilder b(u"Tarvel", 0, 0, 160, 100);
    b.Font(8, u"MS Shell Dlg").Static(1001, u"Placeholder text", 4, 4, 120, 10);
    DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, HeaderPageProc, 0);
    user.Finish();
    for (const char* part : {"[Start] Tarvel", "[X]|", "|Lock Now", "Options ^|", " Set Password",
                             " About Tarvel", " Switched off (off)", "| Auto Lock:",
                             "painted text \"Auto Lock: \"", "title bar \"Tarvel\" button X",
                             "menu bar [\"Lock Now\" 32779, \"Options\" [", "open 1"}) {
        EXPECT_NE(picture.find(part), std::string::npos) << part << "\n" << picture;
    }
    // find and rfind agree only if the static's own text appears once, in the window outline. The
    // painted "Auto Lock: " stands in its place on screen.
    EXPECT_EQ(picture.find("Placeholder"), picture.rfind("Placeholder"))
        << "the placeholder shows only in the outline\n"
        << picture;
    // The SHFullScreen call made while painting hid the input-panel button.
    EXPECT_EQ(picture.find("[kb]"), std::string::npos) << "the input-panel button is hidden";
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZE && current_log != nullptr) {
        current_log->Add(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(Shell, RotationSendsWmSizeToEveryTopLevelWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"ShellTestPlain";
    RegisterClassW(&wc);
    // A plain visible popup, 100x50, that is not a dialog and has no shell data.
    HWND plain = CreateWindowExW(0, u"ShellTestPlain", u"Plain", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    log.Clear();
    platform::user::RotateScreen();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
    // One turn gives this window exactly one WM_SIZE, SIZE_RESTORED, carrying its own unchanged
    // 100x50.
    EXPECT_TRUE(log.Matches({{WM_SIZE, SIZE_RESTORED}}));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].lparam, MAKELPARAM(100, 50));
    // A second turn restores the 240-pixel width.
    platform::user::RotateScreen();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    DestroyWindow(plain);
}

}  // namespace
