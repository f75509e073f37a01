// The password dialogs: the strength shown while typing, the length limit, the reconfirmation,
// Unassign, the cancel paths from the main dialog and the verify dialog.
#include "platform/host/gdi_object.h"
#include "tarvel_fixture.h"

namespace {

using namespace tarvel_testing;

// Each row pins the level ClassifyPasswordStrength returns, and the rows follow one rule. Three of
// the four kinds (lower case, upper case, digit, symbol) give 3, and so do 16 characters of one
// kind. Anything else of eight or more characters gives 2. For example, "abcdef1_" has lower case,
// a digit and a symbol, so it gives 3, while "abcdefg_" has only lower case and a symbol, so it
// gives 2. The accented row counts all eight characters as one kind.
TEST(ClassifyPasswordStrength, ByKindsAndLength) {
    struct Case {
        LPCWSTR text;
        DWORD level;
    } const cases[] = {
        {u"abcdefgh", 2},                                          // one kind
        {u"abcdefg1", 2},                                          // lower case and a digit
        {u"ABCDEFG1", 2},                                          // upper case and a digit
        {u"abcdEFGH", 2},                                          // both cases
        {u"abcDEF12", 3},                                          // all three
        {u"abcdef1_", 3},                                          // two kinds and a symbol
        {u"ABCDEF1_", 3},                                          // two kinds and a symbol
        {u"abcDEF_h", 3},                                          // two kinds and a symbol
        {u"!!!!!!!!", 2},                                          // symbols only
        {u"abcdefg_", 2},                                          // one kind and a symbol
        {u"ABCDEFGHIJKLMNOP", 3},                                  // sixteen of one kind
        {u"ABCDEFGHIJKLMNO", 2},                                   // fifteen
        {u"abcdefghijklmnopqrstuvwxy", 3},                         // the longest entry taken
        {u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 2},  // accented letters are symbols
    };
    // The failing row's text is streamed as UTF-8, so a failure names the entry that was
    // classified wrongly.
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyPasswordStrength(c.text), c.level)
            << platform::Utf16ToUtf8(std::u16string(c.text));
    }
}

class PasswordPages : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        // Each case in this fixture starts with the phone state reporting a cellular system as
        // available.
        SetNumber(kPhoneStateKey, kCellularSystemAvailable, 1);
    }
};

// The first run up to the set-password page.
ScriptedUser& ToSetPassword(ScriptedUser& user) {
    // Returns the same user so that each test can chain its own steps after the set-password page
    // appears.
    return user.ExpectDialog(IDD_WELCOME).Choose(u"Start Here").ExpectDialog(IDD_SET_PASSWORD);
}

// Seven lower-case letters show weak. The eighth character, "1", makes two kinds and shows medium.
// "A" adds a third kind and shows strong. Two backspaces go back to "abcdefg" and weak. Typing
// "1A" again gives "abcdefg1A", so the reconfirmation page opens with its strong picture.
TEST_F(PasswordPages, StrengthFollowsTheTyping) {
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        ToSetPassword(user)
            .ExpectSoftKeys({u"Next", u"Cancel"})
            .ExpectVisible(IDC_SET_UNASSIGN, false)  // never during the first run
            .Type(IDC_SET_EDIT, u"abcdefg")
            .ExpectImage(IDC_SET_STRENGTH, IDB_STRENGTH_WEAK)
            .Type(u"1")  // the eighth character: two kinds
            .ExpectImage(IDC_SET_STRENGTH, IDB_STRENGTH_MEDIUM)
            .Type(u"A")  // three kinds
            .ExpectImage(IDC_SET_STRENGTH, IDB_STRENGTH_STRONG)
            .Type(u"\b\b")
            .ExpectImage(IDC_SET_STRENGTH, IDB_STRENGTH_WEAK)
            .Type(u"1A")
            .Choose(u"Next")
            .ExpectDialog(IDD_RECONFIRM_PASSWORD)
            .ExpectSoftKeys({u"Next", u"Cancel"})
            .ExpectImage(IDC_RECONFIRM_STRENGTH, IDB_RECONFIRM_STRONG)
            .ExpectPainted(IDC_RECONFIRM_HEADER,
                           u"Reconfirm Password:                                     ")
            .Choose(u"Cancel");
    });
    // Cancelling the reconfirmation during the first run leaves no Tarvel key in the registry.
    EXPECT_FALSE(TarvelKeyExists());
}

TEST_F(PasswordPages, NoEntryOverTwentyFiveCharactersIsTaken) {
    // Twenty-five characters is the longest entry the set-password page accepts.
    const std::u16string longest(25, u'a');
    EXPECT_TARVEL_EXITS(0, [&longest](ScriptedUser& user) {
        ToSetPassword(user).Type(IDC_SET_EDIT, longest).Type(u"b");
        // The warning comes at the 26th character, again at every further change, and on Next.
        for (int i = 0; i < 3; ++i) {
            // Round 0 answers the warning for "b", the 26th character. Round 1 answers the warning
            // for "c", and round 2 answers the one for Next.
            user.ExpectMessageBox(kOops, u"You have exeed the length!", MB_ICONHAND).Answer(IDOK);
            if (i == 0) {
                user.Type(u"c");
            } else if (i == 1) {
                user.Choose(u"Next");
            }
        }
        // The field now holds 27 characters. The first backspace leaves 26 and still warns, and
        // only the second gets back to 25.
        user.ExpectDialog(IDD_SET_PASSWORD)
            .Type(u"\b")
            .ExpectMessageBox(kOops, u"You have exeed the length!", MB_ICONHAND)
            .Answer(IDOK)
            .Type(u"\b")  // 25 again
            .Choose(u"Next")
            .ExpectDialog(IDD_RECONFIRM_PASSWORD)
            .Type(IDC_RECONFIRM_EDIT, longest)
            .Choose(u"Next")
            .ExpectDialog(IDD_SETUP_DEVICE)  // the whole 25 characters were taken
            .TapTitleButton();
    });
    // Leaving at the set-up-device page with the title button still stores no Tarvel key.
    EXPECT_FALSE(TarvelKeyExists());
}

TEST_F(PasswordPages, EmptyEntriesAndMismatchesStay) {
    struct Attempt {
        std::u16string typed;
        std::u16string message;
    } const refused[] = {
        {u"", u"Please enter the password!"},
        {u"Open Sesame 7 ", u"Password does not match!"},  // a trailing blank
        {u"open sesame 7", u"Password does not match!"},   // letter case
        {u"Open Sesame", u"Password does not match!"},
    };
    EXPECT_TARVEL_EXITS(0, [&refused](ScriptedUser& user) {
        // The set-password page words its empty-field message differently from the reconfirmation
        // page ("enter password" without "the").
        ToSetPassword(user)
            .Choose(u"Next")
            .ExpectMessageBox(kOops, u"Please enter password!", MB_ICONHAND)
            .Answer(IDOK)
            .Type(IDC_SET_EDIT, kPassword)
            .Choose(u"Next")
            .ExpectDialog(IDD_RECONFIRM_PASSWORD);
        // Twenty backspaces clear any earlier attempt, the longest being 14 characters. So each
        // row is compared on its own, and a trailing blank, a change of letter case or a shorter
        // prefix is each refused.
        for (const Attempt& a : refused) {
            user.Type(IDC_RECONFIRM_EDIT, std::u16string(20, u'\b') + a.typed)
                .Choose(u"Next")
                .ExpectMessageBox(kOops, a.message, MB_ICONHAND)
                .Answer(IDOK)
                .ExpectDialog(IDD_RECONFIRM_PASSWORD);
        }
        // The title button leaves from the reconfirmation page, and the check below shows nothing
        // was stored.
        user.TapTitleButton();
    });
    EXPECT_FALSE(TarvelKeyExists());
}

// --- From the main dialog ----------------------------------------------------------------------

class FromMainDialog : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        // The device is set up first, so these cases run with a password already stored, as from
        // the main dialog.
        SetUpDevice();
        OpenedFromMainDialog = 1;
        // The stored MatchID is kept so that a case can show it was left untouched.
        before_ = ReadText(settings::MatchID);
    }
    std::u16string before_;
};

TEST_F(FromMainDialog, ReconfirmedPasswordIsStored) {
    // With UnAssign already "yes", the Unassign control stays hidden. Storing the new password
    // turns UnAssign back to "no".
    WriteSettingText(settings::UnAssign, kYes);
    RunInProcess(IDD_SET_PASSWORD, SetPasswordDlgProc, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_SET_PASSWORD)
            .ExpectVisible(IDC_SET_UNASSIGN, false)  // security is off already
            .Type(IDC_SET_EDIT, u"New Secret 9")
            .Choose(u"Next")
            .ExpectDialog(IDD_RECONFIRM_PASSWORD)
            .ExpectSoftKeys({u"OK", u"Cancel"})
            .Type(IDC_RECONFIRM_EDIT, u"New Secret 9")
            .Choose(u"OK");
    });
    // A successful OK from the main dialog replaces the stored password. The reconfirmation page's
    // soft keys read OK here, not Next as in the first run.
    EXPECT_TRUE(MatchesStoredPassword(u"New Secret 9"));
    EXPECT_EQ(ReadText(settings::UnAssign), u"no");
}

TEST_F(FromMainDialog, CancellingTheReconfirmationKeepsTheOldPassword) {
    const std::string before = DumpRegistry();
    // ID_CANCEL is the Cancel soft key, and IDCANCEL is the title button. Both must leave the
    // registry exactly as the fixture left it.
    for (int cancel : {ID_CANCEL, IDCANCEL}) {
        RunInProcess(IDD_SET_PASSWORD, SetPasswordDlgProc, [cancel](ScriptedUser& user) {
            user.ExpectDialog(IDD_SET_PASSWORD)
                .Type(IDC_SET_EDIT, u"New Secret 9")
                .Choose(u"Next")
                .ExpectDialog(IDD_RECONFIRM_PASSWORD)
                .Type(IDC_RECONFIRM_EDIT, u"New Secret 9");
            if (cancel == ID_CANCEL) {
                user.Choose(u"Cancel");
            } else {
                user.TapTitleButton();
            }
        });
        EXPECT_EQ(DumpRegistry(), before);
    }
    // After both cancels the password from the set-up is still the one that matches.
    EXPECT_TRUE(MatchesStoredPassword(kPassword));
}

TEST_F(FromMainDialog, ThePagesLeaveNoGdiObjectBehind) {
    // Every picture the two pages swap: the strength while typing, the template's pictures on
    // each turn of the screen.
    const auto changeOnce = [this] {
        RunInProcess(IDD_SET_PASSWORD, SetPasswordDlgProc, [](ScriptedUser& user) {
            user.ExpectDialog(IDD_SET_PASSWORD)
                .Type(IDC_SET_EDIT, u"abcdefg")
                .ExpectImage(IDC_SET_STRENGTH, IDB_STRENGTH_WEAK)
                .Type(u"1A")
                .ExpectImage(IDC_SET_STRENGTH, IDB_STRENGTH_STRONG)
                .Rotate()
                .Rotate()
                .Choose(u"Next")
                .ExpectDialog(IDD_RECONFIRM_PASSWORD)
                .Rotate()
                .Rotate()
                .Type(IDC_RECONFIRM_EDIT, u"abcdefg1A")
                .Choose(u"OK");
        });
        EXPECT_TRUE(MatchesStoredPassword(u"abcdefg1A"));
    };
    // The first round makes what the program keeps until it ends (the header font).
    changeOnce();
    // The count is taken only after a first round, so objects the program keeps until it ends are
    // not counted as leaks.
    const std::size_t start = platform::GdiObjectCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        changeOnce();
    }
    // Three more rounds must end with the same number of GDI objects as before them.
    EXPECT_EQ(platform::GdiObjectCount(), start);
}

TEST_F(FromMainDialog, UnassignSwitchesSecurityOff) {
    RunInProcess(IDD_SET_PASSWORD, SetPasswordDlgProc, [](ScriptedUser& user) {
        // Here UnAssign was not set to "yes", so the Unassign control shows.
        user.ExpectDialog(IDD_SET_PASSWORD)
            .ExpectVisible(IDC_SET_UNASSIGN, true)
            .Click(IDC_SET_UNASSIGN)
            .ExpectMessageBox(u"Tarvel", u"Tarvel security has \nnow been disabled.",
                              MB_ICONASTERISK)
            .Answer(IDOK);
    });
    EXPECT_EQ(ReadText(settings::UnAssign), u"yes");
    // Unassign only turns the UnAssign setting on, and the stored MatchID stays as it was.
    EXPECT_EQ(ReadText(settings::MatchID), before_);
}

TEST_F(FromMainDialog, VerifyDialogOutcomes) {
    struct Case {
        const char* what;
        std::function<void(ScriptedUser&)> script;
        // The value PasswordVerified must hold after the script ends the dialog.
        DWORD verified;
    } const cases[] = {
        {"right password",
         [](ScriptedUser& user) {
             // OK with an empty field warns and keeps the dialog open. Only the right password
             // then sets PasswordVerified to 1.
             user.ExpectDialog(IDD_VERIFY_PASSWORD)
                 .ExpectTitle(u"Password Required:")
                 .ExpectPainted(IDC_VERIFY_HEADER, u"Please specify a Password:                  ")
                 .Choose(u"OK")
                 .ExpectMessageBox(kOops, u"Please enter the password!", MB_ICONHAND)
                 .Answer(IDOK)
                 .Type(IDC_VERIFY_EDIT, kPassword)
                 .Choose(u"OK");
         },
         1},
        {"wrong, then cancel",
         [](ScriptedUser& user) {
             // After a wrong password the dialog stays open, and Cancel then leaves
             // PasswordVerified at 0.
             user.ExpectDialog(IDD_VERIFY_PASSWORD)
                 .Type(IDC_VERIFY_EDIT, u"Open Sesame 77")  // longer than the password
                 .Choose(u"OK")
                 .ExpectMessageBox(kOops, u"Wrong Password!", MB_ICONHAND)
                 .Answer(IDOK)
                 .Choose(u"Cancel");
         },
         0},
        {"the Enter key",
         [](ScriptedUser& user) { user.ExpectDialog(IDD_VERIFY_PASSWORD).Enter(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // PasswordVerified is a global that outlives each run of the dialog, so it is cleared
        // before each case to keep one case's result from passing the next.
        PasswordVerified = 0;
        RunInProcess(IDD_VERIFY_PASSWORD, VerifyPasswordDlgProc, c.script);
        EXPECT_EQ(PasswordVerified, c.verified);
    }
}

}  // namespace
