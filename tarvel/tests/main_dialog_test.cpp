// The main settings dialog: what it shows as it opens, the password gate in front of every
// control, what each control stores, and the registrations it makes.
#include <algorithm>

#include "platform/host/notify.h"
#include "tarvel_fixture.h"

namespace {

using namespace tarvel_testing;

// Text of the box that every gated action and both menu commands show when UnAssign is kYes. It is
// compared whole, line breaks included, so any change to the dialog's wording has to be made here
// too.
constexpr WCHAR kSystemLockout[] =
    u"A password is required to lock your handheld.\n\n\nThis feature will secure your Treo and "
    u"prevent its unauthorized use.";

// Every test starts from the device state that SetUpDevice writes. Tests that need one stored
// value changed reset the key and change that value themselves.
class MainDialog : public TarvelTest {
  protected:
    void SetUp() override {
        // The base setup runs first, so SetUpDevice writes its values on top of what TarvelTest
        // prepares.
        TarvelTest::SetUp();
        SetUpDevice();
    }
};

// Opens tarvel on the main dialog, runs `script` and leaves with the title bar's X.
void OnMainDialog(const std::function<void(ScriptedUser&)>& script) {
    // The run has to end with exit code 0. Because IDD_MAIN is checked before the script runs, a
    // message box at opening fails here and not somewhere inside the script.
    EXPECT_TARVEL_EXITS(0, [&script](ScriptedUser& user) {
        user.ExpectDialog(IDD_MAIN);
        script(user);
        // After the script, the main dialog has to be in front again. A script that leaves a
        // message box or a sub-dialog open fails at this check, before the title button is tapped.
        user.ExpectDialog(IDD_MAIN).TapTitleButton();
    });
}

// Answers a verification dialog that must already be up with kPassword and OK. It returns the same
// user, so the caller can keep chaining expectations on the main dialog.
ScriptedUser& Verify(ScriptedUser& user) {
    return user.ExpectDialog(IDD_VERIFY_PASSWORD).Type(IDC_VERIFY_EDIT, kPassword).Choose(u"OK");
}

// Cancels the verification dialog. The tests then check that the control went back to its earlier
// state and that nothing was stored.
ScriptedUser& RefuseVerification(ScriptedUser& user) {
    return user.ExpectDialog(IDD_VERIFY_PASSWORD).Choose(u"Cancel");
}

// --- Opening -----------------------------------------------------------------------------------

TEST_F(MainDialog, OpensWithTheStoredSettings) {
    OnMainDialog([](ScriptedUser& user) {
        // Each expectation mirrors a value SetUpDevice stores. With Auto Lock on Never, the time
        // controls are hidden, and with the clock chosen, the note button is hidden.
        user.ExpectTitle(u"Tarvel")
            .ExpectSoftKeys({u"Lock Now", u"Options"})
            .ExpectPainted(IDC_MAIN_AUTO_LOCK_LABEL, u"Auto Lock: ")
            .ExpectSelection(IDC_MAIN_AUTO_LOCK, u"Never")
            .ExpectVisible(IDC_MAIN_TIME_BUTTON, false)
            .ExpectVisible(IDC_MAIN_TIME, false)
            .ExpectChecked(IDC_MAIN_SHOW_CLOCK)
            .ExpectVisible(IDC_MAIN_NOTE_BUTTON, false)
            .ExpectChecked(IDC_MAIN_SHOW_OWNER)
            .ExpectText(IDC_MAIN_OWNER_NAME, u"Ann Example")
            .ExpectChecked(IDC_MAIN_CALL_EMERGENCY)
            .ExpectText(IDC_MAIN_EMERGENCY_NUMBER, u"911")
            .ExpectChecked(IDC_MAIN_CALL_OWNER)
            .ExpectText(IDC_MAIN_OWNER_NUMBER, u"None");  // no contacts: the stored COData
    });
}

// Each case changes one stored value after a fresh SetUpDevice. Names are cut at the boundary: a
// 14-character owner name is shown whole, but a 15-character one shows as its first 11 characters
// plus "...", which is 14 in all.
TEST_F(MainDialog, ShowsEachStoredVariant) {
    // what names the case in failure traces, setup writes the variant, and check runs against the
    // open dialog.
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::function<void(ScriptedUser&)> check;
    } const cases[] = {
        {"Power off shows Screen on", [] { WriteSettingText(settings::AutoLock, u"Power off"); },
         [](ScriptedUser& u) { u.ExpectSelection(IDC_MAIN_AUTO_LOCK, u"Screen on"); }},
        {"On Time shows the stored time",
         [] {
             // "On Time" plus the stored hour, Minuit and AMPM values show as one text, "07:45
             // AM". The combo entry for this mode is labelled "On Time:", with the colon.
             WriteSettingText(settings::AutoLock, u"On Time");
             WriteSettingText(settings::Hour, u"07");
             WriteSettingText(settings::Minuit, u"45");
             WriteSettingText(settings::AMPM, u"AM");
         },
         [](ScriptedUser& u) {
             u.ExpectSelection(IDC_MAIN_AUTO_LOCK, u"On Time:")
                 .ExpectVisible(IDC_MAIN_TIME_BUTTON)
                 .ExpectText(IDC_MAIN_TIME, u"07:45 AM");
         }},
        {"an unknown Auto Lock text", [] { WriteSettingText(settings::AutoLock, u"Sometimes"); },
         [](ScriptedUser& u) {
             // An Auto Lock text the dialog does not know selects Never. Even so, the time button
             // stays visible and the time text is empty.
             u.ExpectSelection(IDC_MAIN_AUTO_LOCK, u"Never")
                 .ExpectVisible(IDC_MAIN_TIME_BUTTON)  // as the template has it
                 .ExpectText(IDC_MAIN_TIME, u"");
         }},
        {"a name of 14 characters",
         [] { WriteSettingText(settings::OwnerName, u"Annabelle Exam"); },
         [](ScriptedUser& u) { u.ExpectText(IDC_MAIN_OWNER_NAME, u"Annabelle Exam"); }},
        {"a name of 15 characters",
         [] { WriteSettingText(settings::OwnerName, u"Annabelle Examp"); },
         [](ScriptedUser& u) { u.ExpectText(IDC_MAIN_OWNER_NAME, u"Annabelle E..."); }},
        {"Show Owner off", [] { WriteSettingText(settings::ShowOwner, kNo); },
         [](ScriptedUser& u) {
             // With Show Owner off, both the owner button and the name are cleared from view.
             u.ExpectChecked(IDC_MAIN_SHOW_OWNER, false)
                 .ExpectVisible(IDC_MAIN_OWNER_BUTTON, false)
                 .ExpectText(IDC_MAIN_OWNER_NAME, u"");
         }},
        {"CE without CEData shows 911", [] { DeleteValue(kSettingsKey, u"CEData"); },
         [](ScriptedUser& u) { u.ExpectText(IDC_MAIN_EMERGENCY_NUMBER, u"911"); }},
        {"CE off", [] { WriteSettingText(settings::CE, kNo); },
         [](ScriptedUser& u) {
             // With CE off, its button and number are hidden. When CEData is missing but CE is on,
             // the number still reads 911.
             u.ExpectChecked(IDC_MAIN_CALL_EMERGENCY, false)
                 .ExpectVisible(IDC_MAIN_EMERGENCY_BUTTON, false)
                 .ExpectVisible(IDC_MAIN_EMERGENCY_NUMBER, false);
         }},
        {"no CallOwner value: on", [] { DeleteValue(kSettingsKey, u"CallOwner"); },
         [](ScriptedUser& u) { u.ExpectChecked(IDC_MAIN_CALL_OWNER); }},
        {"CallOwner off", [] { WriteSettingText(settings::CallOwner, kNo); },
         [](ScriptedUser& u) {
             // A missing CallOwner value counts as on. Only an explicit kNo unchecks the box and
             // hides the number and its button.
             u.ExpectChecked(IDC_MAIN_CALL_OWNER, false)
                 .ExpectVisible(IDC_MAIN_OWNER_NUMBER, false)
                 .ExpectVisible(IDC_MAIN_OWNER_NUMBER_BUTTON, false);
         }},
        {"the lock note chosen", [] { WriteSettingText(settings::Clock, kNo); },
         [](ScriptedUser& u) {
             // Clock set to kNo selects Show Message in place of Show Clock, and that makes the
             // note button visible.
             u.ExpectChecked(IDC_MAIN_SHOW_MESSAGE).ExpectVisible(IDC_MAIN_NOTE_BUTTON);
         }},
    };
    // Each case wipes kPelmoraKey and runs SetUpDevice again, so a value written by an earlier
    // case cannot leak into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey);
        SetUpDevice();
        // The setup runs after SetUpDevice, so it overrides exactly one stored value.
        c.setup();
        OnMainDialog(c.check);
    }
}

// A missing settings key brings up one Oops box. The dialog then opens with Never and Show Clock,
// since there are no stored values to read.
TEST_F(MainDialog, WithoutTheSettingsKeySaysSoAndStillOpens) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey);
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectMessageBox(kOops, u"Improper Registry Settings", MB_ICONHAND)
            .Answer(IDOK)
            .ExpectDialog(IDD_MAIN)
            .ExpectSelection(IDC_MAIN_AUTO_LOCK, u"Never")
            .ExpectChecked(IDC_MAIN_SHOW_CLOCK)
            .TapTitleButton();
    });
}

// Opening the dialog twice must leave exactly five event registrations for kEventTriggerProgram,
// each one once, and one registry watch. A repeated opening therefore adds no duplicates.
TEST_F(MainDialog, RegistersTheEventTriggerOnceHoweverOftenItOpens) {
    OnMainDialog([](ScriptedUser&) {});
    OnMainDialog([](ScriptedUser&) {});
    std::vector<LONG> events;
    for (const auto& r : platform::notify::EventRegistrations()) {
        if (r.app == kEventTriggerProgram) {
            events.push_back(r.event);
        }
    }
    // The events are sorted before comparing, so the order in which they were registered does not
    // matter.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<LONG>{2, 6, 7, 9, 11}));
    const auto watches = platform::notify::RegistryWatches();
    // ASSERT stops the test here, so watches[0] is never read from an empty list.
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0].name, u"WirelessModeoff");
}

TEST_F(MainDialog, AFailedRegistrationSaysSoAndTheDialogStillOpens) {
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        // The faults are set at the start of the script. Each refused event then gives one Warning
        // box, in the order they are listed, before IDD_MAIN appears.
        platform::notify::SetFaults(
            {.refused_events = {NOTIFICATION_EVENT_NET_DISCONNECT, NOTIFICATION_EVENT_WAKEUP}});
        user.ExpectMessageBox(u"Warning", u"NOTIFICATION ERROR -- NET_DISCONNECT", 0)
            .Answer(IDOK)
            .ExpectMessageBox(u"Warning", u"NOTIFICATION ERROR -- WAKEUP", 0)
            .Answer(IDOK)
            .ExpectDialog(IDD_MAIN)
            .TapTitleButton();
    });
    // Here every registration is collected, not just the event trigger's. Only three remain
    // because the two refused events were never registered.
    std::vector<LONG> events;
    for (const auto& r : platform::notify::EventRegistrations()) {
        events.push_back(r.event);
    }
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<LONG>{2, 7, 9}));
}

// --- The password gate -------------------------------------------------------------------------

// One control (or menu command) through the gate: with no password in force, with the
// verification refused, with it passed, and again once passed (no second question).
struct GateCase {
    // Names the case in SCOPED_TRACE output.
    const char* what;
    // attempt runs from 0 to 2. The Auto Lock case uses it to pick a different item each time,
    // because picking the current item is no change and asks nothing.
    std::function<void(ScriptedUser&, int attempt)> act;
    // What the person sees after a refused verification, and after the action went ahead.
    std::function<void(ScriptedUser&)> refused;
    // Checked right after a verified action, before the store is read.
    std::function<void(ScriptedUser&)> done;
    // The combo box shows no System Lockout box, so GateWithoutPasswordRefusesEverything expects
    // no box for it.
    bool silent_without_password;  // the combo box says nothing
    // The control id that must still be checked after the lockout box. 0 skips this check, as for
    // the combo and the radio button.
    int undone_without_password;   // a check box whose click is undone (0: none to look at)
    // The setting read before the refused attempt and after the verified one.
    const SettingValue* stored;
    // The text the verified action must leave in the stored setting.
    std::u16string stored_text;  // after the action went ahead
};

const GateCase kGateCases[] = {
    // A pick of what is already chosen is no change: each attempt picks another item.
    {"Auto Lock",
     [](ScriptedUser& u, int attempt) {
         // Attempt 0 is refused and leaves "On Time:" showing. Attempt 1 picks "Screen on", which
         // stores "Power off" and hides the time button. Attempt 2 picks "Never" without a second
         // question.
         const LPCWSTR items[] = {u"On Time:", u"Screen on", u"Never"};
         u.Pick(IDC_MAIN_AUTO_LOCK, items[attempt]);
     },
     [](ScriptedUser& u) { u.ExpectSelection(IDC_MAIN_AUTO_LOCK, u"On Time:"); },
     [](ScriptedUser& u) { u.ExpectVisible(IDC_MAIN_TIME_BUTTON, false); }, true, 0,
     &settings::AutoLock, u"Power off"},
    {"Show Owner", [](ScriptedUser& u, int) { u.Click(IDC_MAIN_SHOW_OWNER); },
     [](ScriptedUser& u) { u.ExpectChecked(IDC_MAIN_SHOW_OWNER); },
     [](ScriptedUser& u) {
         // Once Show Owner is verified, the box is unchecked, the owner button is hidden, and
         // ShowOwner becomes "no".
         u.ExpectChecked(IDC_MAIN_SHOW_OWNER, false).ExpectVisible(IDC_MAIN_OWNER_BUTTON, false);
     },
     false, IDC_MAIN_SHOW_OWNER, &settings::ShowOwner, u"no"},
    {"Call Emergency", [](ScriptedUser& u, int) { u.Click(IDC_MAIN_CALL_EMERGENCY); },
     [](ScriptedUser& u) { u.ExpectChecked(IDC_MAIN_CALL_EMERGENCY); },
     [](ScriptedUser& u) {
         // Once Call Emergency is verified, the number is hidden and CE becomes "no".
         u.ExpectChecked(IDC_MAIN_CALL_EMERGENCY, false)
             .ExpectVisible(IDC_MAIN_EMERGENCY_NUMBER, false);
     },
     false, IDC_MAIN_CALL_EMERGENCY, &settings::CE, u"no"},
    {"Call Owner", [](ScriptedUser& u, int) { u.Click(IDC_MAIN_CALL_OWNER); },
     [](ScriptedUser& u) { u.ExpectChecked(IDC_MAIN_CALL_OWNER); },
     [](ScriptedUser& u) {
         // Once Call Owner is verified, the owner number is hidden and CallOwner becomes "no".
         u.ExpectChecked(IDC_MAIN_CALL_OWNER, false).ExpectVisible(IDC_MAIN_OWNER_NUMBER, false);
     },
     false, IDC_MAIN_CALL_OWNER, &settings::CallOwner, u"no"},
    {"Show Message", [](ScriptedUser& u, int) { u.Click(IDC_MAIN_SHOW_MESSAGE); },
     [](ScriptedUser& u) {
         // A refused Show Message falls back to Show Clock and keeps the note button hidden.
         u.ExpectChecked(IDC_MAIN_SHOW_CLOCK).ExpectVisible(IDC_MAIN_NOTE_BUTTON, false);
     },
     [](ScriptedUser& u) {
         // A verified Show Message shows the note button and stores Clock as "no".
         u.ExpectChecked(IDC_MAIN_SHOW_MESSAGE).ExpectVisible(IDC_MAIN_NOTE_BUTTON);
     },
     false, 0, &settings::Clock, u"no"},
};

// With UnAssign set to kYes, no gated action may change anything in the registry.
TEST_F(MainDialog, GateWithoutPasswordRefusesEverything) {
    WriteSettingText(settings::UnAssign, kYes);
    // A first opening is run on its own so that the registrations it makes are already part of the
    // snapshot taken below.
    OnMainDialog([](ScriptedUser&) {});  // its registrations are made as it opens
    const std::string before = DumpRegistry();
    for (const GateCase& c : kGateCases) {
        SCOPED_TRACE(c.what);
        OnMainDialog([&c](ScriptedUser& user) {
            c.act(user, 0);
            if (!c.silent_without_password) {
                user.ExpectMessageBox(u"System Lockout", kSystemLockout, MB_ICONHAND).Answer(IDOK);
            }
            if (c.undone_without_password != 0) {
                user.ExpectChecked(c.undone_without_password);  // the click undone
            }
        });
        // Compared after each case, so a case that writes even one value fails by name.
        EXPECT_EQ(DumpRegistry(), before);
    }
}

// Every control asks on its first change in a run, respects a refusal, and asks nothing after one
// successful verification.
TEST_F(MainDialog, GateAsksOncePerRun) {
    for (const GateCase& c : kGateCases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from SetUpDevice's values, so before is the same known text for
        // every case.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey);
        SetUpDevice();
        const std::u16string before = ReadText(*c.stored);
        OnMainDialog([&c, before](ScriptedUser& user) {
            c.act(user, 0);
            RefuseVerification(user);
            c.refused(user);
            // Do runs the check at this point in the script, while the dialog is still open,
            // between the refusal and the next attempt.
            user.Do([&c, before] { EXPECT_EQ(ReadText(*c.stored), before); });
            c.act(user, 1);
            Verify(user);
            c.done(user);
            // The verified action is stored at once, without waiting for the dialog to close.
            user.Do([&c] { EXPECT_EQ(ReadText(*c.stored), c.stored_text); });
            // Verified once: the next action asks nothing.
            c.act(user, 2);
            // The main dialog is still in front, which proves the third attempt raised no
            // verification dialog.
            user.ExpectDialog(IDD_MAIN);
        });
    }
}

// One verification at the start covers all the changes that follow in the same run.
TEST_F(MainDialog, ChoicesStoreTheirValues) {
    OnMainDialog([](ScriptedUser& user) {
        // The stored text differs from the label shown. "On Time:" stores "On Time", and "Screen
        // on" stores "Power off".
        user.Pick(IDC_MAIN_AUTO_LOCK, u"On Time:");
        // The time reads "09:00 PM" here, because SetUpDevice stored no On Time values for this
        // test.
        Verify(user)
            .ExpectVisible(IDC_MAIN_TIME_BUTTON)
            .ExpectText(IDC_MAIN_TIME, u"09:00 PM")
            .Do([] { EXPECT_EQ(ReadText(settings::AutoLock), u"On Time"); })
            .Pick(IDC_MAIN_AUTO_LOCK, u"Screen on")
            .Do([] { EXPECT_EQ(ReadText(settings::AutoLock), u"Power off"); })
            .Click(IDC_MAIN_SHOW_MESSAGE)
            .Do([] {
                // Show Message and Show Clock write opposite values to Clock and LockNote.
                EXPECT_EQ(ReadText(settings::Clock), u"no");
                EXPECT_EQ(ReadText(settings::LockNote), u"yes");
            })
            .Click(IDC_MAIN_SHOW_CLOCK)
            .Do([] {
                EXPECT_EQ(ReadText(settings::Clock), u"yes");
                EXPECT_EQ(ReadText(settings::LockNote), u"no");
            })
            .Click(IDC_MAIN_CALL_OWNER)  // off: COData back to "None"
            .Do([] {
                // Turning Call Owner off also resets COData to "None". Turning it back on then
                // shows "None".
                EXPECT_EQ(ReadText(settings::CallOwner), u"no");
                EXPECT_EQ(ReadText(settings::COData), u"None");
            })
            .Click(IDC_MAIN_CALL_OWNER)
            .ExpectText(IDC_MAIN_OWNER_NUMBER, u"None")
            .Do([] { EXPECT_EQ(ReadText(settings::CallOwner), u"yes"); })
            .Click(IDC_MAIN_SHOW_OWNER)
            .Click(IDC_MAIN_SHOW_OWNER)
            .ExpectText(IDC_MAIN_OWNER_NAME, u"Ann Example")
            .Do([] { EXPECT_EQ(ReadText(settings::ShowOwner), u"yes"); });
    });
}

// A refused Show Message puts the radio buttons back and leaves Clock at "yes".
TEST_F(MainDialog, CancelledVerificationAfterShowMessageKeepsShowClock) {
    OnMainDialog([](ScriptedUser& user) {
        user.Click(IDC_MAIN_SHOW_MESSAGE);
        RefuseVerification(user)
            .ExpectChecked(IDC_MAIN_SHOW_CLOCK)
            .ExpectChecked(IDC_MAIN_SHOW_MESSAGE, false)
            .ExpectVisible(IDC_MAIN_NOTE_BUTTON, false);
    });
    // Read after the run has ended, so a write made when the dialog closed would also be caught.
    EXPECT_EQ(ReadText(settings::Clock), u"yes");
}

// --- Menu --------------------------------------------------------------------------------------

TEST_F(MainDialog, SetPasswordAsksForTheOldOneFirst) {
    // Set Password is gated like the controls. A refusal returns to the main dialog, and choosing
    // the command again asks again.
    OnMainDialog([](ScriptedUser& user) {
        user.Choose(u"&Set Password");
        RefuseVerification(user).ExpectDialog(IDD_MAIN).Choose(u"&Set Password");
        Verify(user)
            .ExpectDialog(IDD_SET_PASSWORD)
            .ExpectVisible(IDC_SET_UNASSIGN)
            .Type(IDC_SET_EDIT, u"Brand New 1")
            .Choose(u"Next")
            .Type(IDC_RECONFIRM_EDIT, u"Brand New 1")
            .Choose(u"OK");
    });
    // The new password must be typed the same way twice (Next, then OK) before it replaces the
    // stored one.
    EXPECT_TRUE(MatchesStoredPassword(u"Brand New 1"));
}

// With UnAssign set to kYes, Lock Now and Configure both stop at the lockout box.
TEST_F(MainDialog, LockNowWithoutPasswordSaysSystemLockout) {
    WriteSettingText(settings::UnAssign, kYes);
    OnMainDialog([](ScriptedUser& user) {
        user.Choose(u"Lock Now")
            .ExpectMessageBox(u"System Lockout", kSystemLockout, MB_ICONHAND)
            .Answer(IDOK)
            .Choose(u"&Configure")
            .ExpectMessageBox(u"System Lockout", kSystemLockout, MB_ICONHAND)
            .Answer(IDOK);
    });
    // Lock Now did not lock: LockState is still "no" after the run.
    EXPECT_EQ(ReadText(settings::LockState), u"no");
}

// Unlike the controls, Configure asks on every use. After one verification and closing the sheet,
// a second Configure asks again.
TEST_F(MainDialog, ConfigureAsksEveryTime) {
    OnMainDialog([](ScriptedUser& user) {
        user.Choose(u"&Configure");
        // Verified, it opens the configuration sheet; closed, the main dialog is back.
        Verify(user)
            .ExpectTitle(u"Configuration")
            .TapTitleButton()
            .ExpectDialog(IDD_MAIN)
            .Choose(u"&Configure");
        // The refusal leaves the main dialog up for OnMainDialog's closing title-button tap.
        RefuseVerification(user);
    });
}

// Closing the window exits with code 0, just as the title-bar X does.
TEST_F(MainDialog, CloseEndsTarvel) {
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) { user.ExpectDialog(IDD_MAIN).Close(); });
}

}  // namespace
