// The configuration sheet and its Lock Criteria page: what the page shows for what is stored, the
// one value each click writes, the "..." buttons that follow their boxes, the wireless-mode
// dialog that stores nothing, and "Configure" in the main dialog.
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_page.h"

namespace {

using namespace tarvel_testing;

// The label followed by exactly 30 spaces: ExpectPainted compares the painted text in full, so the
// padding is part of what the page must draw.
const std::u16string kCriteriaHeader = u"Set Lock Criteria:" + std::u16string(30, u' ');
const std::u16string kWirelessHeader = u"Wireless Mode Off:" + std::u16string(30, u' ');

// One check box of the Lock Criteria page: the label it shows, its control, the stored setting
// each click writes, and the "..." button that is visible only while the box is checked.
struct Criterion {
    const char* name;
    int box;
    const SettingValue* value;
    int more_button;  // 0 for none
};
// The six criteria in the order the tests walk them; only Wireless Mode Off and Remote Lock carry
// a "..." button, the others have 0 there.
const Criterion kCriteria[] = {
    {"After System Reset", IDC_CRITERIA_SYSTEM_RESET, &settings::ASR, 0},
    {"On SD Card Removal", IDC_CRITERIA_SD_CARD, &settings::SDCR, 0},
    {"On Net Disconnect", IDC_CRITERIA_NET_DISCONNECT, &settings::BNO, 0},
    {"Wireless Mode Off", IDC_CRITERIA_WIRELESS_OFF, &settings::WMO, IDC_CRITERIA_WIRELESS_BUTTON},
    {"Remote Lock", IDC_CRITERIA_REMOTE_LOCK, &settings::RemoteLock, IDC_CRITERIA_REMOTE_BUTTON},
    {"After Active Sync", IDC_CRITERIA_ACTIVE_SYNC, &settings::ODS, 0},
};

class ConfigurationSheet : public TarvelTest {
  protected:
    // SetUpDevice leaves every criterion stored so that the sheet shows it checked, which is what
    // ExpectCriteria(user, nullptr) relies on in the tests below.
    void SetUp() override {
        TarvelTest::SetUp();
        SetUpDevice();
    }
};

// Every box and button as stored: `off` is the criterion shown unchecked (null for none).
ScriptedUser& ExpectCriteria(ScriptedUser& user, const Criterion* off) {
    // Each box is expected checked unless it is `off`, and each "..." button visible exactly when
    // its box is checked; `off` is compared by address, so it must point into kCriteria itself.
    for (const Criterion& c : kCriteria) {
        const bool on = &c != off;
        user.ExpectChecked(c.box, on);
        if (c.more_button != 0) {
            user.ExpectVisible(c.more_button, on);
        }
    }
    return user;
}

TEST_F(ConfigurationSheet, OpensOnLockCriteriaWithTheStoredChoices) {
    // The sheet is left from its title bar only after both pages were in front; RunSheet then
    // returns 1.
    const INT_PTR result = RunSheet([](ScriptedUser& user) {
        user.ExpectDialog(u"Configuration")
            .ExpectTitle(u"Configuration")
            .Expect("the two pages in order, Lock Criteria in front",
                    [](const Screen& s) { return Tabs(s) == "[Lock Criteria] When Locked"; })
            .Expect("the sheet fills the screen under the title bar, without soft keys",
                    [](const Screen& s) {
                        // The sheet's rectangle is checked in pixels: left 0, top 26, right 240,
                        // bottom 294, so a change to the screen or title-bar size changes these
                        // numbers.
                        const WindowNode* sheet = s.Foreground();
                        return sheet != nullptr && sheet->rect.left == 0 && sheet->rect.top == 26 &&
                               sheet->rect.right == 240 && sheet->rect.bottom == 294 &&
                               s.menu_bar && s.menu_bar->soft_keys.empty() &&
                               !s.menu_bar->sip_button;
                    })
            .ExpectPainted(IDC_CRITERIA_HEADER, kCriteriaHeader)
            .ExpectImage(IDC_CRITERIA_SEPARATOR, IDB_SEPARATOR);
        // With nothing stored off, all six boxes are checked and both "..." buttons shown.
        ExpectCriteria(user, nullptr);
        for (const Criterion& c : kCriteria) {
            user.ExpectText(c.box, platform::Utf8ToUtf16(c.name));
        }
        user.ChooseTab(kWhenLockedTab)
            .Expect("When Locked in front",
                    [](const Screen& s) { return Tabs(s) == "Lock Criteria [When Locked]"; })
            .TapTitleButton();
    });
    EXPECT_EQ(result, 1);
}

// The platform asks the sheet's callback for the version first; nothing else is answered.
TEST_F(ConfigurationSheet, CallbackAnswersOnlyTheVersionQuestion) {
    // 526 is kConfigurationSheetVersion; the callback looks at neither the sheet nor lparam here,
    // so a null sheet and 0 are enough.
    EXPECT_EQ(ConfigurationSheetCallback(nullptr, PSCB_GETVERSION, 0), 526);
    // Named messages and bare numbers alike must get 0; only PSCB_GETVERSION gets an answer.
    for (UINT message : {PSCB_INITIALIZED, PSCB_PRECREATE, 0u, 4u}) {
        EXPECT_EQ(ConfigurationSheetCallback(nullptr, message, 0), 0) << message;
    }
}

// Only the exact text "yes" switches a criterion on.
TEST_F(ConfigurationSheet, AnythingButYesShowsUnchecked) {
    // The test is exact: other letter case, a trailing space, an empty text, and a missing value
    // (nullptr, which deletes the value) all show unchecked.
    const LPCWSTR not_yes[] = {u"no", u"YES", u"Yes", u"yes ", u"", nullptr};
    for (const Criterion& c : kCriteria) {
        for (LPCWSTR text : not_yes) {
            SCOPED_TRACE(std::string(c.name) + " stored as " +
                         (text == nullptr ? "<missing>" : platform::Utf16ToUtf8(text)));
            if (text == nullptr) {
                DeleteValue(kConfigurationKey, c.value->name);
            } else {
                SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, c.value->name, text);
            }
            // Only the criterion under test is expected unchecked; the other five must still show
            // checked, so a box reading the wrong value fails here.
            RunSheet([&c](ScriptedUser& user) { ExpectCriteria(user, &c).TapTitleButton(); });
            // Restores "yes" so the next case starts again with every criterion on.
            WriteSettingText(*c.value, kYes);
        }
    }
}

// Each click stores its box's value at once, as "yes" or "no" in 25 bytes, and nothing else.
TEST_F(ConfigurationSheet, EachClickWritesOnlyItsOwnValue) {
    RunSheet([](ScriptedUser& user) {
        // Shared so that the snapshot taken in the first Do step, when the script plays, is the
        // one the later Do step compares against.
        auto before = std::make_shared<RegistryValues>();
        for (const Criterion& c : kCriteria) {
            // Every box starts checked, so the first click turns it off (storing "no") and the
            // second turns it back on (storing "yes").
            for (const bool on : {false, true}) {
                const std::string step = std::string(c.name) + (on ? " on" : " off");
                user.Do([before] { *before = ReadAllValues(); })
                    .Click(c.box)
                    .ExpectChecked(c.box, on)
                    .Do([before, &c, on, step] {
                        // Changes keeps only the values that differ: exactly one entry, the
                        // criterion's own value as "yes" or "no" text of 25 bytes, proves no other
                        // value was touched.
                        EXPECT_EQ(
                            Changes(*before, ReadAllValues()),
                            (RegistryValues{{ValuePath(*c.value), TextData(on ? kYes : kNo, 25)}}))
                            << step;
                    });
                if (c.more_button != 0) {
                    // Checked straight after the click, so the button must follow its box before
                    // anything else happens.
                    user.ExpectVisible(c.more_button, on);  // at once, before any other step
                }
            }
        }
        user.TapTitleButton();
    });
}

TEST_F(ConfigurationSheet, AStoredCapitalYesIsOffAndTheNextClickStoresYes) {
    for (const Criterion& c : kCriteria) {
        SCOPED_TRACE(c.name);
        // "YES" is not the exact "yes", so the box opens unchecked; one click checks it and
        // overwrites the value with lower-case "yes".
        SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, c.value->name, u"YES");
        RunSheet([&c](ScriptedUser& user) {
            user.ExpectChecked(c.box, false).Click(c.box).ExpectChecked(c.box).TapTitleButton();
        });
        EXPECT_EQ(ReadText(*c.value), u"yes");
    }
}

// Without the Configuration key nothing is checked, both "..." are hidden, and a click still
// checks its box and shows its button, storing nothing.
TEST_F(ConfigurationSheet, WithoutTheKeyClicksStoreNothing) {
    // With the key gone every read fails, so all boxes open unchecked and both "..." buttons
    // hidden.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kConfigurationKey);
    const RegistryValues before = ReadAllValues();
    RunSheet([](ScriptedUser& user) {
        for (const Criterion& c : kCriteria) {
            user.ExpectChecked(c.box, false);
            if (c.more_button != 0) {
                user.ExpectVisible(c.more_button, false);
            }
        }
        user.Click(IDC_CRITERIA_REMOTE_LOCK)
            .ExpectChecked(IDC_CRITERIA_REMOTE_LOCK)
            .ExpectVisible(IDC_CRITERIA_REMOTE_BUTTON)
            .Click(IDC_CRITERIA_SD_CARD)
            .ExpectChecked(IDC_CRITERIA_SD_CARD)
            .TapTitleButton();
    });
    // Comparing against the snapshot taken after the deletion shows the clicks neither recreated
    // the key nor wrote any value.
    EXPECT_EQ(Changes(before, ReadAllValues()), RegistryValues{});
}

// The wireless-mode dialog shows its one box but keeps nothing, whichever way it is left.
TEST_F(ConfigurationSheet, TheWirelessModeDialogStoresNothing) {
    const RegistryValues before = ReadAllValues();
    // Every way to leave the dialog: its two soft keys, the title-bar button and a plain close
    // request.
    const std::vector<std::pair<const char*, std::function<void(ScriptedUser&)>>> ways_out = {
        {"OK", [](ScriptedUser& u) { u.Choose(u"OK"); }},
        {"Cancel", [](ScriptedUser& u) { u.Choose(u"Cancel"); }},
        {"X", [](ScriptedUser& u) { u.TapTitleButton(); }},
        {"close request", [](ScriptedUser& u) { u.Close(); }},
    };
    for (const auto& [what, leave] : ways_out) {
        SCOPED_TRACE(what);
        RunSheet([&leave](ScriptedUser& user) {
            user.Click(IDC_CRITERIA_WIRELESS_BUTTON)
                .ExpectDialog(IDD_WIRELESS_MODE)
                .ExpectTitle(u"Wireless Mode Off")
                .ExpectSoftKeys({u"OK", u"Cancel"})
                .ExpectPainted(IDC_WIRELESS_HEADER, kWirelessHeader)
                .ExpectImage(IDC_WIRELESS_SEPARATOR, IDB_SEPARATOR)
                .ExpectText(IDC_WIRELESS_NOTE,
                            u"Setting to secure your device when \nthe Wireless Mode is Off.")
                .ExpectChecked(IDC_WIRELESS_SECURE_SCREEN_OFF, false)
                .Click(IDC_WIRELESS_SECURE_SCREEN_OFF)
                .ExpectChecked(IDC_WIRELESS_SECURE_SCREEN_OFF);
            // Whichever way was taken, the sheet must be back in front.
            leave(user);
            user.ExpectTitle(u"Configuration")
                // Opened again, the box is unchecked: its state went nowhere.
                .Click(IDC_CRITERIA_WIRELESS_BUTTON)
                .ExpectChecked(IDC_WIRELESS_SECURE_SCREEN_OFF, false)
                .Choose(u"Cancel")
                .TapTitleButton();
        });
        // Nothing was written, although the box was checked before leaving.
        EXPECT_EQ(Changes(before, ReadAllValues()), RegistryValues{});
    }
}

// A WM_CLOSE sent to a page ends the whole process with code 0; if RunSheet returned instead,
// std::exit(kScriptFailed) gives another code and the test fails.
TEST_F(ConfigurationSheet, AClosedPageEndsTarvel) {
    EXPECT_EXIT(
        {
            RunSheet([](ScriptedUser& user) {
                user.Do([] {
                    // The focused control sits on the page in front, so its parent is that page.
                    HWND page = GetParent(GetFocus());
                    SendMessageW(page, WM_CLOSE, 0, 0);
                });
            });
            std::exit(kScriptFailed);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- From the main dialog ----------------------------------------------------------------------

ScriptedUser& Verify(ScriptedUser& user) {
    // Passes the verify dialog by typing the stored password and choosing OK.
    return user.ExpectDialog(IDD_VERIFY_PASSWORD).Type(IDC_VERIFY_EDIT, kPassword).Choose(u"OK");
}

// "Configure" asks for the password every time and opens the sheet, with fresh pages, only once
// it was given; the sheet closes back to the main dialog.
TEST_F(ConfigurationSheet, ConfigureOpensTheSheetAfterTheVerification) {
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_MAIN).Choose(u"&Configure");
        // Cancelling the verification returns straight to the main dialog without opening the
        // sheet.
        user.ExpectDialog(IDD_VERIFY_PASSWORD).Choose(u"Cancel").ExpectDialog(IDD_MAIN);
        user.Choose(u"&Configure");
        // The click unchecks SD card (stored "no"), and the sheet is then closed from the When
        // Locked page.
        Verify(user)
            .ExpectTitle(u"Configuration")
            .Expect("Lock Criteria in front",
                    [](const Screen& s) { return Tabs(s) == "[Lock Criteria] When Locked"; })
            .Click(IDC_CRITERIA_SD_CARD)
            .ChooseTab(kWhenLockedTab)
            .TapTitleButton()
            .ExpectDialog(IDD_MAIN)
            .Choose(u"&Configure");
        // Verified again: the pages are built anew, so Lock Criteria is in front and SD card shows
        // what the first click stored.
        Verify(user)
            .Expect("Lock Criteria in front again",
                    [](const Screen& s) { return Tabs(s) == "[Lock Criteria] When Locked"; })
            .ExpectChecked(IDC_CRITERIA_SD_CARD, false)
            .TapTitleButton()
            .ExpectDialog(IDD_MAIN)
            .TapTitleButton();
    });
    // That one click stored "no", and nothing after it changed the value.
    EXPECT_EQ(ReadText(settings::SDCR), u"no");
}

}  // namespace
