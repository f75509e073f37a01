// The Lost and Found dialog as the owner fills it in: what it shows of the stored details, the
// phone rule, the colour index it stores (also when the screen is not to be coloured), the
// emergency number kept when the call is switched off, and the fixed sizes of the stored texts.
#include <string>
#include <vector>

#include "remote_lock.h"
#include "remote_lock_fixture.h"

namespace {

using namespace tarvel_testing;

// The text of the message box that refuses a phone number; the box also carries kOops and
// MB_ICONHAND, as the phone test expects.
constexpr WCHAR kImproperPhone[] = u"Improper Phone Number!";
// The Color value expected after OK when the colour list has no selection, as happens when the
// stored index is 12 or this value itself.
constexpr DWORD kNoColor = 0xFFFFFFFF;
// Index order matters: position i here is the colour that stored Color i selects, so 4 is
// "Lavender", 6 "Pea Green", 7 "Peach" and 11 "Yellow".
const std::vector<std::u16string> kColorNames = {
    u"Baby Blue", u"Blue",  u"Green", u"Jade",   u"Lavender", u"Lime",
    u"Pea Green", u"Peach", u"Pink",  u"Purple", u"Teal",     u"Yellow",
};

// Every script starts by checking that the Lost and Found dialog is up, so a test that opens the
// wrong dialog fails before its own steps run.
INT_PTR RunLostAndFound(const std::function<void(ScriptedUser&)>& script) {
    return RunInProcess(IDD_LOST_AND_FOUND, LostAndFoundDlgProc, [&script](ScriptedUser& user) {
        user.ExpectDialog(IDD_LOST_AND_FOUND);
        script(user);
    });
}

// Each test starts from a freshly set-up device, so the first run's defaults (Color 11, ChkColor
// 1, Reward 1, LFCE 1, emergency "911") hold unless a test overwrites them.
class LostAndFound : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        SetUpDevice();
    }
};

TEST_F(LostAndFound, OpensOnTheStoredDetails) {
    // ASSERT rather than EXPECT: if a write fails, the dialog would show other values and every
    // check below would mislead.
    ASSERT_EQ(WriteSettingText(settings::LFName, u"Ann Example"), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::LFTagID, u"TAG-0042"), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::LFPhone, u"5550123456"), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::LFCEData, u"112"), ERROR_SUCCESS);
    // The first run's Color 11, ChkColor 1, Reward 1 and LFCE 1.
    const std::string before = DumpRegistry();
    // Cancel is chosen at the end, so the comparison of the dumps after the run shows that only
    // opening and closing the dialog writes nothing at all.
    const INT_PTR result = RunLostAndFound([](ScriptedUser& user) {
        user.ExpectTitle(u"Lost and Found Integration")
            .ExpectSoftKeys({u"OK", u"Cancel"})
            .ExpectText(IDC_LF_LABEL, u"Details presented on remote lock:")
            .ExpectPainted(IDC_LF_NAME_LABEL, u"Name:")
            .ExpectPainted(IDC_LF_TAG_LABEL, u"Tag ID:")
            .ExpectPainted(IDC_LF_PHONE_LABEL, u"Phone:")
            .ExpectText(IDC_LF_NAME, u"Ann Example")
            .ExpectText(IDC_LF_TAG, u"TAG-0042")
            .ExpectText(IDC_LF_PHONE, u"5550123456")
            .ExpectImage(IDC_LF_NAME_UNDERLINE, IDB_UNDERLINE_LABELLED)
            .ExpectImage(IDC_LF_TAG_UNDERLINE, IDB_UNDERLINE_LABELLED)
            .ExpectImage(IDC_LF_PHONE_UNDERLINE, IDB_UNDERLINE_LABELLED)
            .ExpectText(IDC_LF_COLOR_CHECK, u"Remote Lock Screen Color:")
            .ExpectChecked(IDC_LF_COLOR_CHECK)
            .ExpectVisible(IDC_LF_COLOR)
            // The sorted list keeps the colours in index order.
            .Expect("the twelve colours in index order",
                    [](const Screen& s) {
                        const WindowNode* combo = s.Find(IDC_LF_COLOR);
                        return combo != nullptr && combo->items == kColorNames;
                    })
            .ExpectSelection(IDC_LF_COLOR, u"Yellow")
            .ExpectText(IDC_LF_REWARD, u"Reward for Return")
            .ExpectChecked(IDC_LF_REWARD)
            .ExpectText(IDC_LF_CALL_EMERGENCY, u"Call Emergency:")
            .ExpectChecked(IDC_LF_CALL_EMERGENCY)
            .ExpectVisible(IDC_LF_EMERGENCY)
            .ExpectText(IDC_LF_EMERGENCY, u"112")
            .ExpectVisible(IDC_LF_EMERGENCY_UNDERLINE)
            .ExpectImage(IDC_LF_EMERGENCY_UNDERLINE, IDB_UNDERLINE_LF_EMERGENCY)
            .Choose(u"Cancel");
    });
    EXPECT_EQ(result, IDCANCEL);
    // The whole dump is compared, so any value written anywhere by the dialog, not just the four
    // details, fails the test.
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(LostAndFound, SwitchedOffOptionsHideTheirFields) {
    ASSERT_EQ(WriteSettingNumber(settings::ChkColor, 0), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingNumber(settings::LFCE, 0), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingNumber(settings::Reward, 0), ERROR_SUCCESS);
    // With all three switches at 0, each box opens unchecked and its field hidden; the Reward box
    // has no field to hide.
    RunLostAndFound([](ScriptedUser& user) {
        user.ExpectChecked(IDC_LF_COLOR_CHECK, false)
            .ExpectVisible(IDC_LF_COLOR, false)
            .ExpectChecked(IDC_LF_REWARD, false)
            .ExpectChecked(IDC_LF_CALL_EMERGENCY, false)
            .ExpectVisible(IDC_LF_EMERGENCY, false)
            .ExpectVisible(IDC_LF_EMERGENCY_UNDERLINE, false)
            // Each box shows its field at once, and hides it again.
            .Click(IDC_LF_COLOR_CHECK)
            .ExpectVisible(IDC_LF_COLOR)
            .Click(IDC_LF_CALL_EMERGENCY)
            .ExpectVisible(IDC_LF_EMERGENCY)
            .ExpectVisible(IDC_LF_EMERGENCY_UNDERLINE)
            .Click(IDC_LF_COLOR_CHECK)
            .ExpectVisible(IDC_LF_COLOR, false)
            .Click(IDC_LF_CALL_EMERGENCY)
            .ExpectVisible(IDC_LF_EMERGENCY, false)
            .ExpectVisible(IDC_LF_EMERGENCY_UNDERLINE, false)
            .Choose(u"Cancel");
    });
}

// The first run writes all four; without them the boxes are unchecked and the first colour is
// the one in the hidden list.
TEST_F(LostAndFound, MissingSwitchesAndColourShowAsZero) {
    // Color is deleted with the switches, so the list opens on index 0, "Baby Blue", and OK writes
    // 0 for all four values.
    for (const SettingValue* value :
         {&settings::Color, &settings::ChkColor, &settings::Reward, &settings::LFCE}) {
        DeleteValue(kConfigurationKey, value->name);
    }
    RunLostAndFound([](ScriptedUser& user) {
        user.ExpectChecked(IDC_LF_COLOR_CHECK, false)
            .ExpectVisible(IDC_LF_COLOR, false)
            .ExpectSelection(IDC_LF_COLOR, u"Baby Blue")
            .ExpectChecked(IDC_LF_REWARD, false)
            .ExpectChecked(IDC_LF_CALL_EMERGENCY, false)
            .ExpectVisible(IDC_LF_EMERGENCY, false)
            .Choose(u"OK");
    });
    // OK writes each of the four values back, so a missing value becomes a stored 0 rather than
    // staying missing.
    EXPECT_EQ(StoredNumber(settings::Color), 0u);
    EXPECT_EQ(StoredNumber(settings::ChkColor), 0u);
    EXPECT_EQ(StoredNumber(settings::Reward), 0u);
    EXPECT_EQ(StoredNumber(settings::LFCE), 0u);
}

// Each case is either refused, leaving the registry as it was and the dialog open, or stored as
// its digits, cut to 14.
TEST_F(LostAndFound, PhoneIsEmptyOrAtLeastTenDigits) {
    struct Case {
        std::u16string typed;
        bool refused;
        std::u16string stored;
    } const cases[] = {
        {u"", false, u""},
        {u"5", true, u""},
        {u"555012345", true, u""},  // nine digits
        {u"5550123456", false, u"5550123456"},
        {u"55501234567890", false, u"55501234567890"},    // fourteen: as many as the store keeps
        {u"5550123456789012", false, u"55501234567890"},  // no room for more
        {u"+1 (555) 012-3456", false, u"15550123456"},    // digits only
    };
    // The phone is reset to "9998887777" before each case, so a refused case can be seen to leave
    // that earlier value in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
        ASSERT_EQ(WriteSettingText(settings::LFPhone, u"9998887777"), ERROR_SUCCESS);
        const std::string before = DumpRegistry();
        const INT_PTR result = RunLostAndFound([&c](ScriptedUser& user) {
            // The refused cases expect the field to hold exactly c.typed afterwards, so the typed
            // text replaces the reset number rather than adding to it.
            user.Type(IDC_LF_PHONE, Retype(c.typed)).Choose(u"OK");
            if (c.refused) {
                user.ExpectMessageBox(kOops, kImproperPhone, MB_ICONHAND)
                    .Answer(IDOK)
                    .ExpectDialog(IDD_LOST_AND_FOUND)  // it stays to be mended
                    .ExpectText(IDC_LF_PHONE, c.typed)
                    .Choose(u"Cancel");
            }
        });
        // A refused run ends through Cancel, so its result is IDCANCEL, not IDOK.
        if (c.refused) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(DumpRegistry(), before);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(ReadText(settings::LFPhone), c.stored);
        }
    }
    // Mended, the same opening takes it.
    RunLostAndFound([](ScriptedUser& user) {
        // Nine digits are refused as in the cases above; typing "6" after the message box makes
        // "5550123456", ten digits, which the same open dialog then takes.
        user.Type(IDC_LF_PHONE, Retype(u"555012345"))
            .Choose(u"OK")
            .ExpectMessageBox(kOops, kImproperPhone, MB_ICONHAND)
            .Answer(IDOK)
            .Type(IDC_LF_PHONE, u"6")
            .Choose(u"OK");
    });
    EXPECT_EQ(ReadText(settings::LFPhone), u"5550123456");
}

// Worked cases: stored 12 with "Pea Green" picked stores 6; stored 3 untouched stores 3; stored 0
// with "Yellow" picked stores 11.
TEST_F(LostAndFound, StoresTheSelectedColourIndexOrNone) {
    struct Case {
        DWORD stored;
        DWORD check_color;
        std::u16string pick;  // empty: the selection as it opens
        DWORD after;
    } const cases[] = {
        {12, 1, u"", kNoColor},  // past the list: nothing selected
        {kNoColor, 1, u"", kNoColor},
        {12, 1, u"Pea Green", 6},
        {3, 1, u"", 3},
        {3, 1, u"Peach", 7},
        {0, 1, u"Yellow", 11},
        // The hidden list's selection is stored all the same.
        {5, 0, u"", 5},
        {12, 0, u"", kNoColor},
    };
    // Color and ChkColor are written before each run, so every case starts from its own stored
    // pair and not from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.check_color) + " " +
                     platform::Utf16ToUtf8(c.pick));
        ASSERT_EQ(WriteSettingNumber(settings::Color, c.stored), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingNumber(settings::ChkColor, c.check_color), ERROR_SUCCESS);
        RunLostAndFound([&c](ScriptedUser& user) {
            user.ExpectVisible(IDC_LF_COLOR, c.check_color != 0);
            // Any index from 12 up, kNoColor among them, leaves the list with no selection instead
            // of a colour.
            if (c.stored >= kColorNames.size()) {
                ExpectNothingSelected(user, IDC_LF_COLOR);
            } else {
                user.ExpectSelection(IDC_LF_COLOR, kColorNames[c.stored]);
            }
            // An empty pick leaves the selection as the dialog opened it, so the stored index is
            // either the same or kNoColor.
            if (!c.pick.empty()) {
                user.Pick(IDC_LF_COLOR, c.pick);
            }
            user.Choose(u"OK");
        });
        EXPECT_EQ(StoredNumber(settings::Color), c.after);
        // ChkColor is stored as it was opened, because no case clicks its box.
        EXPECT_EQ(StoredNumber(settings::ChkColor), c.check_color);
    }
}

// The colour is picked while the list is shown, then its box is unchecked again; the pick is still
// stored.
TEST_F(LostAndFound, AColourPickedThenSwitchedOffIsKept) {
    ASSERT_EQ(WriteSettingNumber(settings::ChkColor, 0), ERROR_SUCCESS);
    RunLostAndFound([](ScriptedUser& user) {
        user.Click(IDC_LF_COLOR_CHECK)
            .Pick(IDC_LF_COLOR, u"Lavender")
            .Click(IDC_LF_COLOR_CHECK)
            .ExpectVisible(IDC_LF_COLOR, false)
            .Choose(u"OK");
    });
    // "Lavender" is index 4 in kColorNames.
    EXPECT_EQ(StoredNumber(settings::Color), 4u);
    EXPECT_EQ(StoredNumber(settings::ChkColor), 0u);
}

// Only LFCE goes to 0; LFCEData keeps the "112" typed before the field was hidden, and the
// untouched colour values keep the first run's 1 and 11.
TEST_F(LostAndFound, UncheckingCallEmergencyKeepsTheNumber) {
    RunLostAndFound([](ScriptedUser& user) {
        user.ExpectText(IDC_LF_EMERGENCY, u"911")
            .Type(IDC_LF_EMERGENCY, Retype(u"112"))
            .Click(IDC_LF_CALL_EMERGENCY)
            .ExpectVisible(IDC_LF_EMERGENCY, false)
            .ExpectVisible(IDC_LF_EMERGENCY_UNDERLINE, false)
            .Click(IDC_LF_REWARD)
            .Choose(u"OK");
    });
    EXPECT_EQ(StoredNumber(settings::LFCE), 0u);
    EXPECT_EQ(ReadText(settings::LFCEData), u"112");
    EXPECT_EQ(StoredNumber(settings::Reward), 0u);
    EXPECT_EQ(StoredNumber(settings::ChkColor), 1u);
    EXPECT_EQ(StoredNumber(settings::Color), 11u);
}

// Each field takes no more than its value keeps; each text is stored with its own fixed size,
// whatever its length.
TEST_F(LostAndFound, TextsAreCutToTheirCapacitiesAndStoredWithFixedSizes) {
    // The three stored_ fields are what each field shows after typing and also what is stored
    // after OK.
    struct Case {
        const char* what;
        std::u16string name;
        std::u16string tag;
        std::u16string emergency;
        std::u16string stored_name;
        std::u16string stored_tag;
        std::u16string stored_emergency;
    } const cases[] = {
        {"empty", u"", u"", u"", u"", u"", u""},
        {"short", u"Ann", u"T1", u"1", u"Ann", u"T1", u"1"},
        {"too long", u"Bartholomew Ignatius Owner-Smythe", u"TAG-0123456789-ABCDEFG", u"999111",
         u"Bartholomew Ignatius Own", u"TAG-0123456789-ABCD", u"9991"},
    };
    // The "too long" case shows the limits: name 24 characters, tag 19, emergency number 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunLostAndFound([&c](ScriptedUser& user) {
            user.Type(IDC_LF_NAME, Retype(c.name))
                .ExpectText(IDC_LF_NAME, c.stored_name)
                .Type(IDC_LF_TAG, Retype(c.tag))
                .ExpectText(IDC_LF_TAG, c.stored_tag)
                .Type(IDC_LF_EMERGENCY, Retype(c.emergency))
                .ExpectText(IDC_LF_EMERGENCY, c.stored_emergency)
                .Choose(u"OK");
        });
        // Between them, each run checks that all three texts are stored after OK, not just shown.
        EXPECT_EQ(ReadText(settings::LFName), c.stored_name);
        EXPECT_EQ(ReadText(settings::LFTagID), c.stored_tag);
        EXPECT_EQ(ReadText(settings::LFCEData), c.stored_emergency);
        EXPECT_EQ(ReadText(settings::LFPhone), u"");
        // Byte sizes stay the same in all three cases, even "empty"; the 24-character name takes
        // 48 of its 50 bytes, the 19-character tag 38 of 40, and the 14-digit phone 28 of 30.
        EXPECT_EQ(StoredBytes(settings::LFName), 50u);
        EXPECT_EQ(StoredBytes(settings::LFTagID), 40u);
        EXPECT_EQ(StoredBytes(settings::LFPhone), 30u);
        EXPECT_EQ(StoredBytes(settings::LFCEData), 40u);
    }
}

// The texts are written straight into the registry, longer than the fields take, so the dialog has
// to cut them when it opens.
TEST_F(LostAndFound, LongerStoredTextsAreShownCut) {
    SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, settings::LFName.name,
            u"Annabelle Marguerite Example-Owner");
    SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, settings::LFTagID.name,
            u"TAG-0123456789-ABCDEFG");
    SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, settings::LFPhone.name, u"1234567890123456");
    SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, settings::LFCEData.name, u"999111");
    RunLostAndFound([](ScriptedUser& user) {
        // The cuts match the typed limits: 24, 19, 14 and 4 characters.
        user.ExpectText(IDC_LF_NAME, u"Annabelle Marguerite Exa")
            .ExpectText(IDC_LF_TAG, u"TAG-0123456789-ABCD")
            .ExpectText(IDC_LF_PHONE, u"12345678901234")
            .ExpectText(IDC_LF_EMERGENCY, u"9991")
            .Type(IDC_LF_NAME, u"x")  // still no room
            .ExpectText(IDC_LF_NAME, u"Annabelle Marguerite Exa")
            .Choose(u"OK");
    });
    // OK writes the cut texts back, so the longer stored versions are lost.
    EXPECT_EQ(ReadText(settings::LFName), u"Annabelle Marguerite Exa");
    EXPECT_EQ(ReadText(settings::LFTagID), u"TAG-0123456789-ABCD");
    EXPECT_EQ(ReadText(settings::LFPhone), u"12345678901234");
    EXPECT_EQ(ReadText(settings::LFCEData), u"9991");
}

// A value that went missing since the last opening is shown empty, not as it was then.
TEST_F(LostAndFound, EachOpeningShowsWhatIsStoredNow) {
    // The first opening shows the stored name; after it is deleted, a second opening must show an
    // empty field.
    ASSERT_EQ(WriteSettingText(settings::LFName, u"Ann Example"), ERROR_SUCCESS);
    RunLostAndFound(
        [](ScriptedUser& user) { user.ExpectText(IDC_LF_NAME, u"Ann Example").Choose(u"Cancel"); });
    DeleteValue(kConfigurationKey, settings::LFName.name);
    RunLostAndFound(
        [](ScriptedUser& user) { user.ExpectText(IDC_LF_NAME, u"").Choose(u"Cancel"); });
}

// The edits touch a text, the phone, the colour list and a switch, so any one of them being
// written before the way out fails the dump check.
TEST_F(LostAndFound, CancelEscapeAndCloseStoreNothing) {
    const std::string before = DumpRegistry();
    // Each way out gets the same edits and the same check against the dump taken before the loop.
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.what);
        const INT_PTR result = RunLostAndFound([&way](ScriptedUser& user) {
            user.Type(IDC_LF_NAME, u"Bob")
                .Type(IDC_LF_PHONE, u"5550123456")
                .Pick(IDC_LF_COLOR, u"Blue")
                .Click(IDC_LF_REWARD);
            way.take(user);
        });
        // Every way out, not only Cancel, gives IDCANCEL as the dialog's result.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(DumpRegistry(), before);
    }
}

}  // namespace
