// tarvel as the owner meets it first: which dialog the start-up shows, the welcome page, the
// uninstall password dialog and the About box.
#include "tarvel_fixture.h"

namespace {

using namespace tarvel_testing;

// Reads the Uninstall setting as a number. The uninstall tests expect 1 after a confirmed password
// or a plain close, and 0 after Cancel.
DWORD UninstallValue() {
    // Starts at a value no case expects. If the read leaves it untouched, the comparisons fail
    // instead of passing by chance.
    DWORD value = 0xDEADBEEF;
    ReadSettingNumber(settings::Uninstall, &value);
    return value;
}

using Tarvel = TarvelTest;

// --- Start-up ----------------------------------------------------------------------------------

TEST_F(Tarvel, StartUpChoosesTheDialogFromTheRegistry) {
    // Each row prepares the registry from a cleared state and names the dialog tarvel must open
    // first. Only a numeric Uninstall of 1 under kGeneralKey picks IDD_UNINSTALL. The same value
    // under the other key, the value 2 and the text "1" all lead to the welcome or main dialog.
    struct Case {
        const char* what;
        std::function<void()> setup;
        int dialog;
        bool settings_missing = false;  // the main dialog first says so
    } const cases[] = {
        {"never set up", [] {}, IDD_WELCOME},
        {"never set up, a stray Uninstall elsewhere",
         [] { SetNumber(kPelmoraKey, u"Uninstall", 1); }, IDD_WELCOME},
        {"Uninstall 0", [] { SetUpDevice(); }, IDD_MAIN},
        {"Uninstall 1",
         [] {
             SetUpDevice();
             SetNumber(kGeneralKey, u"Uninstall", 1);
         },
         IDD_UNINSTALL},
        {"Uninstall 2",
         [] {
             SetUpDevice();
             SetNumber(kGeneralKey, u"Uninstall", 2);
         },
         IDD_MAIN},
        {"Uninstall stored as text",
         [] {
             SetUpDevice();
             SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"Uninstall", u"1");
         },
         IDD_MAIN},
        {"base key without General", [] { CreateKey(HKEY_LOCAL_MACHINE, kTarvelKey); }, IDD_MAIN,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the key first keeps a row from inheriting what the previous row wrote, such as
        // Uninstall 1 from the row before "Uninstall 2".
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey);
        c.setup();
        // Every one of them is left with its Cancel, which ends tarvel with 0.
        const int dialog = c.dialog;
        const bool settings_missing = c.settings_missing;
        EXPECT_TARVEL_EXITS(0, [dialog, settings_missing](ScriptedUser& user) {
            if (settings_missing) {
                // Only the base-key-without-General row expects this box, and it must be dismissed
                // before the main dialog is checked.
                user.ExpectMessageBox(u"Oops...", u"Improper Registry Settings").Answer(IDOK);
            }
            user.ExpectDialog(dialog);
            // The uninstall dialog is left through its Cancel command, the welcome and main
            // dialogs through the title-bar button.
            if (dialog == IDD_UNINSTALL) {
                user.Choose(ID_CANCEL);
            } else {
                user.TapTitleButton();
            }
        });
    }
}

// --- Welcome page ------------------------------------------------------------------------------

TEST_F(Tarvel, WelcomePageShowsTheProduct) {
    // The page is checked in portrait, after one rotation and after rotating back, before the
    // title-bar button ends tarvel.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_WELCOME)
            .ExpectTitle(u"Tarvel Setup")
            .ExpectSoftKeys({u"Start Here"})
            .ExpectText(IDC_WELCOME_HEADER, u"Welcome To Tarvel")
            .ExpectText(IDC_WELCOME_NAME, u"Ruzer Evurov Udad Zadedodu")
            .ExpectText(IDC_WELCOME_PLATFORM, u"for Windows Mobile 5.0")
            .ExpectText(IDC_WELCOME_VERSION, u"Version: 1.0.1007")
            .ExpectImage(IDC_WELCOME_PICTURE, IDB_PRODUCT)
            .Expect("the title in the bold header font, no input-panel button",
                    [](const Screen& s) {
                        // The header must use a Tahoma font of weight 600, and the menu bar must
                        // have no input-panel button. A missing node, font or menu bar fails the
                        // check rather than being dereferenced.
                        const WindowNode* header = s.Find(IDC_WELCOME_HEADER);
                        return header != nullptr && header->font && header->font->weight == 600 &&
                               header->font->face == u"Tahoma" && s.menu_bar &&
                               !s.menu_bar->sip_button;
                    })
            .Rotate()
            .Expect("every control on the landscape screen",
                    [](const Screen& s) {
                        const WindowNode* page = s.Foreground();
                        // A width other than 320 means the rotation did not take, so the check
                        // fails before any control is measured.
                        if (page == nullptr || s.width != 320) {
                            return false;
                        }
                        for (const WindowNode& c : page->children) {
                            // Every child must end within 320 pixels across and 240 - 26 = 214
                            // down, so a control whose bottom edge is 215 fails.
                            if (c.rect.right > 320 || c.rect.bottom > 240 - 26) {
                                return false;
                            }
                        }
                        return true;
                    })
            .Rotate()
            .TapTitleButton();
    });
}

// A radio value of 0 and a missing phone-state key both count as off. Start Here then warns, OK
// returns to the welcome page, and nothing is stored.
TEST_F(Tarvel, StartHereNeedsTheRadioOn) {
    struct Case {
        const char* what;
        std::function<void()> setup;
    } const cases[] = {
        {"radio off", [] { SetNumber(kPhoneStateKey, kCellularSystemAvailable, 0); }},
        {"radio state unknown", [] { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPhoneStateKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setups run on shared state: the second row deletes the whole key the first row wrote
        // into.
        c.setup();
        EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
            user.ExpectDialog(IDD_WELCOME)
                .Choose(u"Start Here")
                .ExpectMessageBox(
                    u"       Wireless mode is Off ",
                    u"Wireless mode is Off and it needs to be turned on. Please turn it on now.",
                    MB_ICONEXCLAMATION)
                .Answer(IDOK)
                .ExpectDialog(IDD_WELCOME)
                .TapTitleButton();
        });
        EXPECT_FALSE(TarvelKeyExists());
    }
}

TEST_F(Tarvel, StartHereOpensTheSetPasswordPage) {
    SetNumber(kPhoneStateKey, kCellularSystemAvailable, 1);
    // Cancelling there abandons the setup: tarvel ends with 0 and nothing is stored.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        // The header is compared with its trailing spaces, so different padding fails. The
        // unassign control must not be visible during first-run setup.
        user.ExpectDialog(IDD_WELCOME)
            .Choose(u"Start Here")
            .ExpectDialog(IDD_SET_PASSWORD)
            .ExpectTitle(u"Tarvel Setup")
            .ExpectVisible(IDC_SET_UNASSIGN, false)
            .ExpectPainted(IDC_SET_HEADER, u"Specify Password:                               ")
            .Choose(u"Cancel");
    });
    // Cancel on the password page stores nothing, although Start Here had passed the radio check.
    EXPECT_FALSE(TarvelKeyExists());
}

// --- Uninstall password dialog -----------------------------------------------------------------

class UninstallDialog : public Tarvel {
  protected:
    // Every test here starts with a set-up device and Uninstall 1, so tarvel opens straight into
    // the password dialog.
    void SetUp() override {
        Tarvel::SetUp();
        SetUpDevice();
        SetNumber(kGeneralKey, u"Uninstall", 1);
    }
};

TEST_F(UninstallDialog, OnlyTheRightPasswordConfirms) {
    // An empty entry gets its own prompt with MB_ICONHAND, and every other wrong entry gets "Wrong
    // Password" with no icon. The last two rows show that the comparison neither ignores letter
    // case nor trims a trailing space.
    struct Attempt {
        std::u16string typed;
        std::u16string message;
        UINT icon;
    } const refused[] = {
        {u"", u"Please enter the password!", MB_ICONHAND},
        {u"wrong", u"Wrong Password", 0},
        {u"open sesame 7", u"Wrong Password", 0},  // letter case counts
        {u"Open Sesame 7 ", u"Wrong Password", 0},
    };
    EXPECT_TARVEL_EXITS(0, [&refused](ScriptedUser& user) {
        user.ExpectDialog(IDD_UNINSTALL).ExpectSoftKeys({u"OK", u"Cancel"});
        for (const Attempt& a : refused) {
            // Sixteen backspaces clear the previous attempt first. The longest entry in the table
            // is 14 characters, so nothing is left over.
            user.Type(IDC_UNINSTALL_PASSWORD, u"\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b" + a.typed)
                .Choose(ID_OK)
                .ExpectMessageBox(kOops, a.message, a.icon)
                .Answer(IDOK)
                .ExpectDialog(IDD_UNINSTALL);
        }
        user.Type(IDC_UNINSTALL_PASSWORD, u"\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bOpen Sesame 7")
            .ExpectText(IDC_UNINSTALL_PASSWORD, u"Open Sesame 7")  // shown as typed
            .Choose(ID_OK);
    });
    // A confirmed password leaves Uninstall at 1, unlike Cancel, which sets it to 0.
    EXPECT_EQ(UninstallValue(), 1u);
}

TEST_F(UninstallDialog, ALongerEntryIsNotCutDownToThePassword) {
    // The stored password is one character shorter than the typed entry below. This shows whether
    // the comparison cuts the entry down to the stored length.
    constexpr WCHAR kLongest[] = u"abcdefghijklmnopqrstuvwxyz012";  // 29 characters
    WCHAR match_id[kMatchIdBufferUnits] = {};
    ASSERT_TRUE(ComposeMatchId(kLongest, u'K', match_id, kMatchIdBufferUnits));
    ASSERT_TRUE(StoreMatchId(match_id));
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        // The 30-character entry ending in '3' is refused. One backspace leaves exactly the 29
        // stored characters, which OK accepts.
        user.ExpectDialog(IDD_UNINSTALL)
            .Type(IDC_UNINSTALL_PASSWORD, u"abcdefghijklmnopqrstuvwxyz0123")
            .Choose(ID_OK)
            .ExpectMessageBox(kOops, u"Wrong Password", 0)
            .Answer(IDOK)
            .Type(IDC_UNINSTALL_PASSWORD, u"\b")
            .Choose(ID_OK);
    });
    EXPECT_EQ(UninstallValue(), 1u);
}

TEST_F(UninstallDialog, CancelKeepsTheSuite) {
    // Cancel ends tarvel with 0 whatever was typed, and it sets Uninstall to 0.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_UNINSTALL).Type(IDC_UNINSTALL_PASSWORD, u"wrong").Choose(u"Cancel");
    });
    EXPECT_EQ(UninstallValue(), 0u);
}

TEST_F(UninstallDialog, ClosingWithoutAnswerRefusesTheRemoval) {
    // `Uninstall` stays as it was, and the exit code tells the installer not to go on.
    EXPECT_TARVEL_EXITS(1, [](ScriptedUser& user) { user.ExpectDialog(IDD_UNINSTALL).Close(); });
    EXPECT_EQ(UninstallValue(), 1u);
}

TEST_F(UninstallDialog, WithoutStoredPasswordNothingMatches) {
    HKEY general = nullptr;
    // Opening for write must succeed, or the test stops before tarvel runs with a MatchID still in
    // place.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_WRITE, &general),
              ERROR_SUCCESS);
    RegDeleteValueW(general, u"MatchID");
    RegCloseKey(general);
    // With no stored password even the fixture's password is refused, and the closing Cancel still
    // sets Uninstall to 0.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_UNINSTALL)
            .Type(IDC_UNINSTALL_PASSWORD, u"Open Sesame 7")
            .Choose(ID_OK)
            .ExpectMessageBox(kOops, u"Wrong Password", 0)
            .Answer(IDOK)
            .Choose(ID_CANCEL);
    });
    EXPECT_EQ(UninstallValue(), 0u);
}

TEST_F(UninstallDialog, ShowsTheOwnerOrTheProduct) {
    // With an owner name stored, the dialog shows the owner's lines. With an empty name, it shows
    // the product's name and web address, and the "protected by" label changes too, trailing
    // spaces included.
    struct Case {
        const char* what;
        LPCWSTR owner_name;
        std::u16string protected_by, name_line, contact_line;
    } const cases[] = {
        {"owner stored", u"Ann Example", u"This device belongs to:", u"Ann Example",
         u"ann@example.com"},
        {"no owner", u"", u"This device is protected by:   ", u"Pelmora Tarvel",
         u"pelmora.example/tarvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty name is written as text, not deleted, and that empty text selects the product
        // lines.
        ASSERT_EQ(WriteSettingText(settings::OwnerName, c.owner_name), ERROR_SUCCESS);
        SetNumber(kGeneralKey, u"Uninstall", 1);  // the case before answered with Cancel
        EXPECT_TARVEL_EXITS(0, [&c](ScriptedUser& user) {
            // The dialog must also show the icon and underline bitmap, put focus in the password
            // edit and draw the name line at weight 600. Painted texts are compared whole, padding
            // included.
            user.ExpectDialog(IDD_UNINSTALL)
                .ExpectTitle(u"Tarvel")
                .ExpectText(IDC_PROTECTED_BY, c.protected_by)
                .ExpectText(IDC_OWNER_NAME_LINE, c.name_line)
                .ExpectText(IDC_OWNER_CONTACT_LINE, c.contact_line)
                .ExpectImage(IDC_UNINSTALL_ICON, IDI_PRODUCT)
                .ExpectImage(IDC_UNINSTALL_UNDERLINE, IDB_UNDERLINE)
                .ExpectPainted(IDC_UNINSTALL_HEADER,
                               u"Passowrd Required:                              ")
                .ExpectPainted(IDC_UNINSTALL_PROMPT, u"Specify password to Uninstall Tarvel: ")
                .ExpectFocus(IDC_UNINSTALL_PASSWORD)
                .Expect("the name line in the header font",
                        [](const Screen& s) {
                            const WindowNode* name = s.Find(IDC_OWNER_NAME_LINE);
                            return name != nullptr && name->font && name->font->weight == 600;
                        })
                .Choose(ID_CANCEL);
        });
    }
}

// --- About -------------------------------------------------------------------------------------

TEST_F(Tarvel, AboutFromTheMainDialog) {
    SetUpDevice();
    // OK returns to the main dialog, which must open About again before each of the two later
    // exits.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_MAIN)
            .Choose(u"About Tarvel")
            .ExpectDialog(IDD_ABOUT)
            .ExpectTitle(u"About Tarvel")
            .ExpectSoftKeys({u"OK"})
            .ExpectPainted(IDC_ABOUT_HEADER, u"About Tarvel:                                    ")
            .ExpectPainted(IDC_ABOUT_COMPANY, u"Pelmora Software")
            .ExpectPainted(IDC_ABOUT_VERSION, u"Version: 1.0.1007   ")
            .ExpectText(IDC_ABOUT_WEB, u"pelmora.example/tarvel")
            .ExpectText(IDC_ABOUT_PHONE, u"+1 555 0100")
            .ExpectText(IDC_ABOUT_EMAIL, u"support@pelmora.example")
            .ExpectImage(IDC_ABOUT_ICON, IDI_PRODUCT)
            .Choose(u"OK")
            .ExpectDialog(IDD_MAIN)
            .Choose(u"About Tarvel")
            .TapTitleButton()  // the title bar's X ends the About box only
            .ExpectDialog(IDD_MAIN)
            .Choose(u"About Tarvel")
            .Close();  // a close request ends tarvel
    });
}

}  // namespace
