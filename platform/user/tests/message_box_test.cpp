// MessageBoxW: a modal window with the text, caption, icon and buttons, returning the pressed id.
#include <gtest/gtest.h>

#include "dialog_builder.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;

namespace {

TEST(MessageBoxes, ReturnThePressedButton) {
    // type holds the button and icon flags, answer is the button the script presses, and buttons
    // lists the ids that must be on screen.
    struct Case {
        UINT type;
        int answer;
        std::vector<int> buttons;
    } cases[] = {
        {MB_OK | MB_ICONHAND, IDOK, {IDOK}},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, IDCANCEL, {IDOK, IDCANCEL}},
        {MB_YESNO | MB_ICONASTERISK, IDNO, {IDYES, IDNO}},
        {MB_YESNO, IDYES, {IDYES, IDNO}},
    };
    for (const auto& c : cases) {
        ScriptedUser user;
        // Only the icon bits of type are compared, masked out with MB_ICONMASK.
        user.ExpectMessageBox(u"Oops...", u"Passwords do not match", c.type & MB_ICONMASK)
            .Expect("the buttons are there",
                    [&](const platform::user::Screen& s) {
                        for (int id : c.buttons) {
                            // Each listed id must be present and must be a button.
                            if (s.Find(id) == nullptr || s.Find(id)->kind != "button") {
                                return false;
                            }
                        }
                        return true;
                    })
            .Answer(c.answer);
        EXPECT_EQ(MessageBoxW(nullptr, u"Passwords do not match", u"Oops...", c.type), c.answer);
        user.Finish();
    }
}

TEST(MessageBoxes, EscapeAndCloseAnswerOnlyWhenTheBoxAllowsIt) {
    struct Case {
        UINT type;
        int result;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}};
    for (const auto& c : cases) {
        ScriptedUser user;
        // Escape answers IDOK on an MB_OK box and IDCANCEL on MB_OKCANCEL.
        user.Escape();
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.result);
        user.Finish();
    }
    ScriptedUser user;
    // On a yes/no box neither Close nor Escape ends it, so the box is still up when the script
    // answers IDYES.
    user.Close().Escape().ExpectMessageBox(u"caption", u"Sure?").Answer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"caption", MB_YESNO), IDYES);
    user.Finish();
}

// Button 5 shows a box owned by this dialog. The dialog ends with 100 only when the answer is IDOK
// and the dialog is enabled again after the box returns; otherwise it ends with 1.
INT_PTR OwnerProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wparam) == 5) {
        const int r =
            MessageBoxW(dialog, u"Unlock Attempts: 0", u"Tarvel Zadedodu", MB_OK | MB_ICONASTERISK);
        EndDialog(dialog, r == IDOK && IsWindowEnabled(dialog) ? 100 : 1);
        return TRUE;
    }
    // Nonzero only for WM_INITDIALOG, so the default focus is set.
    return message == WM_INITDIALOG;
}

TEST(MessageBoxes, OwnedBoxDisablesItsOwnerWhileItIsUp) {
    DialogBuilder b(u"Owner", 0, 0, 160, 200);
    b.Button(5, u"Show", 4, 4, 40, 14);
    ScriptedUser user;
    user.Click(5)
        .ExpectMessageBox(u"Tarvel Zadedodu", u"Unlock Attempts: 0", MB_ICONASTERISK)
        .Expect("the owner is disabled",
                [](const platform::user::Screen& s) {
                    // Exactly two windows are on screen, the box and its owner, and the one listed
                    // second is disabled.
                    return s.windows.size() == 2 && !s.windows[1].enabled;
                })
        .Answer(IDOK);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, OwnerProc, 0), 100);
    user.Finish();
}

TEST(MessageBoxes, BadArguments) {
    // Cleared first, so the code checked below comes from this call.
    SetLastError(0);
    // This type value is refused: MessageBoxW returns 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 0x0F), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // An owner handle that names no window also gives 0, with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7777)), u"t", u"c", MB_OK),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
