// Message order: what a dialog procedure receives when its dialog is created, when the user
// clicks an auto check box, types into an edit and closes the dialog.
#include <gtest/gtest.h>

#include "dialog_builder.h"
#include "message_log.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;
using user_tests::Expected;
using user_tests::MessageLog;

namespace {

constexpr int kEdit = 1001;
constexpr int kCheck = 1002;

MessageLog* sequence_log = nullptr;

INT_PTR LoggingDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    sequence_log->Add(dialog, message, wparam, lparam);
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wparam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

class Sequences : public ::testing::Test {
  protected:
    void SetUp() override { sequence_log = &log; }
    void TearDown() override { sequence_log = nullptr; }

    INT_PTR Run() {
        DialogBuilder b(u"Sequence", 0, 0, 160, 100);
        b.Font(8, u"MS Shell Dlg")
            .Edit(kEdit, 4, 4, 100, 12)
            .Button(kCheck, u"Remember", 4, 20, 100, 10, BS_AUTOCHECKBOX)
            .Button(IDOK, u"OK", 4, 40, 40, 14, BS_DEFPUSHBUTTON);
        return DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, LoggingDialogProc, 0);
    }
    // Marks the log each time the program waits for the user.
    std::function<void()> Mark() {
        return [this] { log.Mark(); };
    }

    MessageLog log;
};

// What a dialog's creation and first paint send: WM_SETFONT, WM_INITDIALOG, the first focus,
// showing, then WM_PAINT with the colour queries of the dialog and its controls.
const std::vector<Expected> kCreation = {
    {WM_SETFONT},
    {WM_INITDIALOG},
    {WM_ACTIVATE, WA_ACTIVE},
    {WM_COMMAND, MAKEWPARAM(kEdit, EN_SETFOCUS)},
    {WM_SHOWWINDOW, TRUE},
    {WM_WINDOWPOSCHANGING},
    {WM_WINDOWPOSCHANGED},
    {WM_PAINT},
    {WM_ERASEBKGND},
    {WM_CTLCOLORDLG},
    {WM_CTLCOLOREDIT},
    {WM_CTLCOLORSTATIC},  // the check box
    {WM_CTLCOLORBTN},
};

TEST_F(Sequences, DialogCreation) {
    ScriptedUser user;
    user.Do(Mark()).Escape();
    EXPECT_EQ(Run(), IDCANCEL);
    user.Finish();
    EXPECT_TRUE(log.Matches(kCreation));
}

TEST_F(Sequences, ClickOnAnAutoCheckBox) {
    ScriptedUser user;
    user.Do(Mark()).Click(kCheck).Do(Mark()).ExpectChecked(kCheck).Escape();
    Run();
    user.Finish();
    EXPECT_TRUE(log.Matches(
        {
            {WM_COMMAND, MAKEWPARAM(kEdit, EN_KILLFOCUS)},  // the tap takes the focus
            {WM_COMMAND, MAKEWPARAM(kCheck, BN_CLICKED)},
            {WM_CTLCOLOREDIT},    // the edit that lost the focus repaints
            {WM_CTLCOLORSTATIC},  // and so does the check box
        },
        1));
}

TEST_F(Sequences, TypingIntoAnEdit) {
    ScriptedUser user;
    user.Do(Mark()).Type(kEdit, u"ab").Do(Mark()).ExpectText(kEdit, u"ab").Escape();
    Run();
    user.Finish();
    EXPECT_TRUE(log.Matches(
        {
            {WM_COMMAND, MAKEWPARAM(kEdit, EN_UPDATE)},
            {WM_COMMAND, MAKEWPARAM(kEdit, EN_CHANGE)},
            {WM_COMMAND, MAKEWPARAM(kEdit, EN_UPDATE)},
            {WM_COMMAND, MAKEWPARAM(kEdit, EN_CHANGE)},
            {WM_CTLCOLOREDIT},
        },
        1));
}

TEST_F(Sequences, ClosingADialog) {
    ScriptedUser user;
    user.Do(Mark()).Close();
    EXPECT_EQ(Run(), IDCANCEL);
    user.Finish();
    EXPECT_TRUE(log.Matches(
        {
            {WM_CLOSE},
            {WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},  // posted by the dialog manager
            {WM_COMMAND, MAKEWPARAM(kEdit, EN_KILLFOCUS)},   // EndDialog takes the focus back
            {WM_SETFOCUS},
            {WM_WINDOWPOSCHANGING},
            {WM_WINDOWPOSCHANGED},
            {WM_ACTIVATE, WA_INACTIVE},
            {WM_KILLFOCUS},
            {WM_DESTROY},
        },
        1));
}

}  // namespace
