// Dialogs from binary templates: both template forms, dialog units, modal loops with their owners,
// EndDialog results, templates that cannot be built, and child dialogs for property pages.
#include <gtest/gtest.h>

#include "../../user/dialog_template.h"
#include "dialog_builder.h"
#include "message_log.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;

namespace {

// Set before a failing call, so GetLastError shows whether that call stored its own code.
constexpr DWORD kSentinelError = 0xDEADBEEF;

// What RecordingProc captured from the most recent dialog that got these messages. It is global
// because a dialog procedure has no context of its own, and it is kept between dialogs unless a
// test resets it.
struct Seen {
    HWND dialog = nullptr;
    int initial_focus = 0;
    LPARAM param = 0;
    HWND owner = nullptr;
    BOOL owner_enabled = TRUE;
    RECT edit_rect{};
    HFONT font = nullptr;
};
Seen seen;

INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // Keeps the font handle the dialog is given, so a test can check that the template's font
        // was applied.
        case WM_SETFONT:
            seen.font = reinterpret_cast<HFONT>(wparam);
            return FALSE;
        case WM_INITDIALOG:
            seen.dialog = dialog;
            // wparam is the control that is to get the default focus, and its id is kept.
            // Returning TRUE below lets that focus be set.
            seen.initial_focus = GetDlgCtrlID(reinterpret_cast<HWND>(wparam));
            seen.param = lparam;
            seen.owner = GetWindow(dialog, GW_OWNER);
            // The owner's enabled state is read during initialisation, while any modal loop has it
            // disabled.
            seen.owner_enabled = seen.owner != nullptr ? IsWindowEnabled(seen.owner) : TRUE;
            // The window rectangle of control 10, in screen pixels, after its dialog-unit position
            // has been converted.
            GetWindowRect(GetDlgItem(dialog, 10), &seen.edit_rect);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) >= 100) {
                // Button 142 ends the dialog with 42, 105 with 5 and 101 with 1. Ids below 100,
                // such as 20, fall through.
                EndDialog(dialog, LOWORD(wparam) - 100);  // button 1xx ends with xx
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// A 120 by 80 dialog at 10,20 in dialog units, with a font and three controls: a static with id
// -1, edit 10 and button 142.
DialogBuilder Sample(bool extended) {
    DialogBuilder b(u"Sample", 10, 20, 120, 80);
    b.Extended(extended)
        .Font(8, u"Tahoma")
        .Static(-1, u"Name:", 4, 4, 30, 8)
        .Edit(10, 40, 4, 60, 12)
        .Button(142, u"Done", 4, 60, 40, 14);
    return b;
}

TEST(Dialogs, BothTemplateFormsBuildTheSameDialog) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        DialogBuilder b = Sample(extended);
        ScriptedUser user;
        // The script checks the title, the static's text and the focus on the edit, then clicks
        // 142, which ends the dialog with 42.
        user.ExpectDialog(u"Sample").ExpectText(-1, u"Name:").ExpectFocus(10).Click(142);
        // Reset, so values left by the previous pass cannot satisfy the checks.
        seen = {};
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, RecordingProc, 77), 42);
        user.Finish();
        EXPECT_EQ(seen.param, 77);
        EXPECT_EQ(seen.initial_focus, 10);
        EXPECT_NE(seen.font, nullptr);
        // 40,4 60x12 dialog units at 6 x 13: 60,7 90x20 pixels, inside the dialog at 15,33.
        EXPECT_EQ(seen.edit_rect, (RECT{15 + 60, 33 + 7, 15 + 150, 33 + 26}));
        // The modal call has destroyed the dialog by the time it returns.
        EXPECT_FALSE(IsWindow(seen.dialog));
    }
}

TEST(Dialogs, MapDialogRectUsesBaseUnitsSixByThirteen) {
    DialogBuilder b(u"Units", 0, 0, 100, 100, WS_POPUP);
    // The dialog is modeless and has no font, so MapDialogRect works on a live window with the
    // base units alone.
    HWND dialog = CreateDialogIndirectParamW(nullptr, b.Template(), nullptr, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    struct Case {
        RECT in, out;
    } cases[] = {
        {{0, 0, 4, 8}, {0, 0, 6, 13}},
        {{1, 1, 3, 3}, {2, 2, 5, 5}},  // rounded to the nearest pixel
        {{160, 0, 0, 246}, {240, 0, 0, 400}},
        {{-4, -8, 0, 0}, {-6, -13, 0, 0}},
    };
    for (auto c : cases) {
        EXPECT_TRUE(MapDialogRect(dialog, &c.in));
        EXPECT_EQ(c.in, c.out);
    }
    DestroyWindow(dialog);
}

TEST(Dialogs, TemplatesThatCannotBeBuiltGiveMinusOne) {
    DialogBuilder unknown_class(u"Bad", 0, 0, 50, 50);
    // No class of this name is registered, so the template cannot be built.
    unknown_class.Control(u"NoSuchControl", 5, u"", 0, 0, 10, 10, WS_CHILD | WS_VISIBLE);
    DialogBuilder scroll_bar(u"Bad", 0, 0, 50, 50);
    scroll_bar.Control(0x0084, 5, u"", 0, 0, 10, 10, WS_CHILD | WS_VISIBLE);
    DialogBuilder tolerant(u"Ok", 0, 0, 50, 50);
    // DS_NOFAILCREATE lets this dialog open even though the same unknown control cannot be
    // created.
    tolerant.Style(WS_POPUP | DS_NOFAILCREATE)
        .Control(u"NoSuchControl", 5, u"", 0, 0, 10, 10, WS_CHILD | WS_VISIBLE)
        .Button(100, u"Close", 0, 20, 40, 14);

    SetLastError(kSentinelError);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, unknown_class.Template(), nullptr, RecordingProc, 0),
              -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, scroll_bar.Template(), nullptr, RecordingProc, 0),
              -1);
    // A null template fails in the same way.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, RecordingProc, 0), -1);

    // A template cut short anywhere is refused, not read past its end (ASan watches the reads:
    // each copy is exactly as long as the cut).
    for (bool extended : {false, true}) {
        // Bytes gives the raw template. The full form must parse into the three controls of
        // Sample.
        const std::vector<std::byte> bytes = Sample(extended).Bytes();
        ASSERT_TRUE(platform::user::ParseDialogTemplate(bytes));
        EXPECT_EQ(platform::user::ParseDialogTemplate(bytes)->items.size(), 3u);
        // Every prefix from empty up to two bytes short of the whole must fail with
        // ERROR_BAD_FORMAT.
        for (std::size_t n = 0; n + 2 < bytes.size(); ++n) {
            // Each cut is its own allocation that ends exactly at n, so any read past the end is
            // caught.
            const std::vector<std::byte> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            auto parsed = platform::user::ParseDialogTemplate(cut);
            ASSERT_FALSE(parsed) << n;
            EXPECT_EQ(parsed.error(), static_cast<DWORD>(ERROR_BAD_FORMAT));
        }
    }

    ScriptedUser user;
    user.ExpectDialog(u"Ok").Click(100);
    // Button 100 ends the dialog with 100 - 100 = 0.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tolerant.Template(), nullptr, RecordingProc, 0), 0);
    user.Finish();
}

// The inner dialog of a two-level run: opened from the outer dialog's button 20.
INT_PTR OuterProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Button 20 runs a nested modal dialog owned by this one and writes its result into static 21.
    // Every other message goes to RecordingProc.
    if (message == WM_COMMAND && LOWORD(wparam) == 20) {
        DialogBuilder inner(u"Inner", 0, 0, 100, 60);
        inner.Button(105, u"Five", 4, 4, 40, 14);
        const INT_PTR r =
            DialogBoxIndirectParamW(nullptr, inner.Template(), dialog, RecordingProc, 0);
        // Button 105 in the inner dialog gives 5, written as the unsigned decimal "5".
        SetDlgItemInt(dialog, 21, static_cast<UINT>(r), FALSE);
        return TRUE;
    }
    return RecordingProc(dialog, message, wparam, lparam);
}

TEST(Dialogs, NestedModalLoopsDisableTheOwnerUntilTheyEnd) {
    DialogBuilder outer(u"Outer", 0, 0, 160, 200);
    outer.Button(20, u"Open", 4, 4, 40, 14)
        .Static(21, u"", 4, 30, 40, 8)
        .Button(101, u"Close", 4, 50, 40, 14);
    ScriptedUser user;
    HWND outer_window = nullptr;
    // At this point the foreground window is the outer dialog. It is kept so its enabled state can
    // be checked while the inner one is up.
    user.ExpectDialog(u"Outer")
        .Do([&] { outer_window = GetForegroundWindow(); })
        .Click(20)
        .ExpectDialog(u"Inner")
        .Expect("the outer dialog is disabled",
                [&](const platform::user::Screen&) { return !IsWindowEnabled(outer_window); })
        .Tap(5, 190)  // on the disabled outer dialog: nothing happens
        .ExpectDialog(u"Inner")
        .Click(105)
        .ExpectDialog(u"Outer")
        .ExpectText(21, u"5")
        .ExpectEnabled(20)
        .Click(101);
    // Close is button 101, which ends the outer dialog with 1.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, outer.Template(), nullptr, OuterProc, 0), 1);
    user.Finish();
    // seen was last filled by the inner dialog's WM_INITDIALOG, which came after the outer one's.
    EXPECT_EQ(seen.owner_enabled, FALSE);  // the inner dialog saw its owner disabled
}

TEST(Dialogs, ChildDialogsForPropertyPages) {
    DialogBuilder frame(u"Frame", 0, 0, 160, 200, WS_POPUP | WS_VISIBLE);
    HWND parent = CreateDialogIndirectParamW(nullptr, frame.Template(), nullptr, RecordingProc, 0);
    ASSERT_NE(parent, nullptr);
    // WS_CHILD and DS_CONTROL make the page a child window placed inside parent.
    DialogBuilder page(u"Page", 10, 10, 100, 100, WS_CHILD | WS_VISIBLE | DS_CONTROL);
    page.Edit(10, 4, 4, 60, 12);
    HWND child = CreateDialogIndirectParamW(nullptr, page.Template(), parent, RecordingProc, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(IsWindowEnabled(parent));  // modeless: the parent stays usable
    RECT r{};
    GetWindowRect(child, &r);
    // The page origin of 10,10 dialog units maps to 10*6/4 = 15 and 10*13/8 = 16.25, rounded to
    // 16, with the frame at the origin.
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 16);
    EXPECT_TRUE(EndDialog(child, 3));  // a modeless dialog is hidden, not destroyed
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(IsWindow(child));
    DestroyWindow(parent);
    // Destroying the parent takes the child with it.
    EXPECT_FALSE(IsWindow(child));
}

// IDOK, IDCANCEL and button 30 each end the dialog with their own id.
INT_PTR EnterProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND &&
        (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == 30)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return RecordingProc(dialog, message, wparam, lparam);
}

TEST(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels) {
    DialogBuilder b(u"Keys", 0, 0, 160, 100);
    b.Edit(10, 4, 4, 60, 12).Button(30, u"Go", 4, 20, 40, 14, BS_DEFPUSHBUTTON);
    struct Case {
        std::u16string keys;
        INT_PTR result;
    } cases[] = {{u"abc\r", 30}, {u"\x1b", IDCANCEL}};
    for (const auto& c : cases) {
        ScriptedUser user;
        user.Type(10, c.keys);
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, EnterProc, 0), c.result);
        user.Finish();
    }
    DialogBuilder plain(u"Keys", 0, 0, 160, 100);
    plain.Edit(10, 4, 4, 60, 12);
    ScriptedUser user;
    user.Enter();  // no default button: Enter is IDOK
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, plain.Template(), nullptr, EnterProc, 0), IDOK);
    user.Finish();
}

}  // namespace
