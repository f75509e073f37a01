// The scripted user itself: failures carry a picture of the screen, a script that runs out fails
// instead of hanging, and time passes only when the script lets it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "dialog_builder.h"
#include "platform/host/clock_seam.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;

namespace {

// Counts WM_TIMER messages. It is reset at each WM_INITDIALOG, so every RunClock starts with
// static 7 showing 0.
int ticks = 0;

INT_PTR TickingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            ticks = 0;
            // Timer 1 fires every 60000 ms. On the fake clock it does not fire after 59999 ms,
            // fires once after 1 ms more (showing 1), and fires three more times over the next
            // 180000 ms (showing 4).
            SetTimer(dialog, 1, 60000, nullptr);
            return TRUE;
        case WM_TIMER:
            SetDlgItemInt(dialog, 7, static_cast<UINT>(++ticks), FALSE);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                // The timer is killed before EndDialog, so it cannot fire for a dialog that is
                // closing.
                KillTimer(dialog, 1);
                EndDialog(dialog, LOWORD(wparam));
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Static 7 shows the tick count, OK ends the dialog, and edit 8 is the target for typing and for
// the Pick that must fail.
DialogBuilder Clock() {
    DialogBuilder b(u"Clock", 0, 0, 160, 100);
    b.Static(7, u"0", 4, 4, 50, 8).Button(IDOK, u"OK", 4, 20, 40, 14).Edit(8, 4, 40, 60, 12);
    return b;
}

// The builder stays alive until DialogBoxIndirectParamW returns, so the template it gives out is
// used only while b exists.
INT_PTR RunClock() {
    DialogBuilder b = Clock();
    return DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, TickingProc, 0);
}

TEST(ScriptedUser, TimersFireAsTheScriptLetsTimePass) {
    // Makes Wait steps move the fake clock, so no real minutes pass. ClearFakeTime at the end puts
    // later tests back on the real clock.
    platform::clock::SetFakeTime(1'700'000'000'000);
    ScriptedUser user;
    user.ExpectText(7, u"0")
        .Wait(59999)
        .ExpectText(7, u"0")
        .Wait(1)
        .ExpectText(7, u"1")
        .Wait(180000)
        .ExpectText(7, u"4")
        .Click(IDOK);
    EXPECT_EQ(RunClock(), IDOK);
    user.Finish();
    platform::clock::ClearFakeTime();
}

TEST(ScriptedUser, AStepThatDoesNotMatchFailsWithAPictureOfTheScreen) {
    ScriptedUser user;
    // Step 2 fails because no time has passed and static 7 still shows "0". The failure message
    // carries the screen picture headed "+= Clock =".
    user.ExpectDialog(u"Clock").ExpectText(7, u"5").Click(IDOK);
    INT_PTR result = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            result = RunClock();
            user.Finish();
        },
        "Step 2, ExpectText(7, \"5\"): control 7 shows \"0\"\n+= Clock =---");
    EXPECT_EQ(result, 0);  // the dialog ended without EndDialog
    EXPECT_TRUE(user.Failed());
}

TEST(ScriptedUser, ActionsOnWhatAPersonCannotReachFail) {
    struct Case {
        std::function<void(ScriptedUser&)> script;
        const char* message;
    } cases[] = {
        {[](ScriptedUser& u) { u.Click(99); }, "the window in front has no control 99"},
        {[](ScriptedUser& u) { u.Click(7); }, "does not reach it"},  // statics let taps through
        {[](ScriptedUser& u) { u.Answer(IDOK); }, "expected a message box to answer"},
        {[](ScriptedUser& u) { u.Pick(8, u"x"); }, "not a combo box or list box"},
        {[](ScriptedUser& u) { u.ExpectMessageBox(u"a", u"b"); },
         "expected a message box \"a\" saying \"b\", but in front is a dialog titled \"Clock\""},
    };
    // A fresh ScriptedUser for each case keeps one case's failure from reaching the next.
    for (const auto& c : cases) {
        ScriptedUser user;
        c.script(user);
        EXPECT_NONFATAL_FAILURE(
            {
                RunClock();
                user.Finish();
            },
            c.message);
    }
}

// The script has one step and the dialog never ends on its own. The expected failure shows that
// Finish reports the stall, and RunClock returns instead of waiting forever.
TEST(ScriptedUser, AScriptThatRunsOutFailsInsteadOfHanging) {
    ScriptedUser user;
    user.Type(8, u"abc");
    EXPECT_NONFATAL_FAILURE(
        {
            RunClock();
            user.Finish();
        },
        "the program waits for input (1 modal loop(s) running) but the script has no more steps");
    // The failed script's quit does not leak into the next dialog.
    ScriptedUser next;
    // The next script ends the dialog normally with IDOK, which shows that the quit used to stop
    // the failed script is gone.
    next.Click(IDOK);
    EXPECT_EQ(RunClock(), IDOK);
    next.Finish();
}

TEST(ScriptedUser, StepsLeftWhenTheProgramEndsFail) {
    ScriptedUser user;
    // OK ends the only dialog, so ExpectDialog("Never") never runs and Finish lists it as a step
    // not run.
    user.Click(IDOK).ExpectDialog(u"Never");
    EXPECT_NONFATAL_FAILURE(
        {
            RunClock();
            user.Finish();
        },
        "Steps not run:\n  ExpectDialog(\"Never\")");
}

}  // namespace
