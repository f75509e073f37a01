// The first run as the owner goes through it: welcome page, password twice, device page, owner
// page; the store written at the very end and nothing before.
#include <algorithm>

#include "platform/host/notify.h"
#include "platform/host/phone.h"
#include "platform/host/tapi.h"
#include "tarvel_fixture.h"

namespace {

using namespace tarvel_testing;

// Numbers longer than ten digits are cut to their last ten unless the operator name equals one of
// two names exactly. Shorter or empty numbers stay as they are. For example, 14 digits under the
// first operator become "5678901234".
TEST(ApplyOperatorRule, KeepsTheLastTenDigitsButForTwoOperators) {
    struct Case {
        LPCWSTR number;
        LPCWSTR operator_name;
        std::u16string kept;
    } const cases[] = {
        {u"12345678901234", u"Sprint", u"5678901234"},
        {u"12345678901234", u"Vodafone", u"12345678901234"},
        {u"12345678901234", u"MobileOne", u"12345678901234"},
        {u"12345678901234", u"vodafone", u"5678901234"},  // the names compare exactly
        {u"12345678901234", u"", u"5678901234"},
        {u"1234567890", u"Sprint", u"1234567890"},
        {u"123", u"Sprint", u"123"},
        {u"", u"Sprint", u""},
    };
    for (const Case& c : cases) {
        // lstrcpynW copies at most 19 characters plus the terminator into the zeroed buffer, and
        // the rule then edits it in place.
        WCHAR number[20] = {};
        lstrcpynW(number, c.number, 20);
        ApplyOperatorRule(number, c.operator_name);
        EXPECT_EQ(std::u16string(number), c.kept) << platform::Utf16ToUtf8(c.operator_name);
    }
}

// A proper address needs exactly one at-sign with a full stop somewhere after it. Nothing is
// required before the at-sign or after the full stop.
TEST(IsProperEmail, OneAtSignAndAFullStopAfterIt) {
    struct Case {
        LPCWSTR email;
        bool proper;
    } const cases[] = {
        {u"ann@example.com", true},
        {u"a@b.", true},  // the test asks for no more
        {u"@b.c", true},
        {u"ann.owner@example", false},  // the full stop comes only before
        {u"ann@exa@mple.com", false},   // two at-signs
        {u"ann@example.com@", false},
        {u"annexample.com", false},
        {u"ann@", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsProperEmail(c.email), c.proper) << platform::Utf16ToUtf8(c.email);
    }
}

class FirstRun : public TarvelTest {
  protected:
    // The radio is on, the operator triggers the ten-digit rule, and the own number has 11 digits,
    // so the device page shows "5551234567".
    void SetUp() override {
        TarvelTest::SetUp();
        SetNumber(kPhoneStateKey, kCellularSystemAvailable, 1);
        SetText(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCurrentOperatorName, u"Sprint");
        ASSERT_TRUE(platform::phone::SetOwnNumber(u"15551234567"));
    }
};

// Welcome page to device page, with kPassword.
ScriptedUser& ToDevicePage(ScriptedUser& user) {
    // The same password is typed on both pages, so the reconfirm page moves on. The returned user
    // lets the caller keep chaining.
    return user.ExpectDialog(IDD_WELCOME)
        .Choose(u"Start Here")
        .ExpectDialog(IDD_SET_PASSWORD)
        .Type(IDC_SET_EDIT, kPassword)
        .Choose(u"Next")
        .ExpectDialog(IDD_RECONFIRM_PASSWORD)
        .Type(IDC_RECONFIRM_EDIT, kPassword)
        .Choose(u"Next")
        .ExpectDialog(IDD_SETUP_DEVICE);
}

TEST_F(FirstRun, CompletedWritesTheStoreAndOpensTheMainDialog) {
    // The Do step proves tarvel's key is still absent with the owner form filled, so the store is
    // written only once Done is chosen.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        ToDevicePage(user)
            .ExpectTitle(u"Tarvel Setup")
            .ExpectSoftKeys({u"Next", u"Cancel"})
            .ExpectPainted(IDC_SETUP_DEVICE_HEADER, u"Device Details:")
            .ExpectText(IDC_SETUP_DEVICE_PHONE, u"5551234567")  // Sprint: the last ten digits
            .Choose(u"Next")
            .ExpectDialog(IDD_SETUP_OWNER)
            .ExpectSoftKeys({u"Done", u"Cancel"})
            .ExpectPainted(IDC_SETUP_OWNER_HEADER, u"Owner Details:")
            .ExpectFocus(IDC_SETUP_OWNER_NAME)
            .Type(IDC_SETUP_OWNER_NAME, u"Ann Example")
            .Type(IDC_SETUP_OWNER_EMAIL, u"ann@example.com")
            .Do([] { EXPECT_FALSE(TarvelKeyExists()); })  // nothing before the confirmation
            .Choose(u"Done")
            .ExpectDialog(IDD_MAIN)
            .TapTitleButton();
    });

    // Every value of the store, with its first-run type and byte count.
    auto check = [](const SettingValue* const* begin, const SettingValue* const* end) {
        for (auto it = begin; it != end; ++it) {
            const SettingValue& v = **it;
            SCOPED_TRACE(platform::Utf16ToUtf8(v.name));
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, v.key, 0, KEY_READ, &key), ERROR_SUCCESS);
            DWORD type = 0;
            DWORD size = 0;
            EXPECT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
            RegCloseKey(key);
            EXPECT_EQ(type, v.type);
            EXPECT_EQ(size, v.firstRunBytes);
        }
    };
    check(std::begin(settings::kGeneralValues), std::end(settings::kGeneralValues));
    check(std::begin(settings::kSettingsValues), std::end(settings::kSettingsValues));
    check(std::begin(settings::kConfigurationValues), std::end(settings::kConfigurationValues));

    EXPECT_EQ(ReadText(settings::OwnerName), u"Ann Example");
    EXPECT_EQ(ReadText(settings::OwnerEmail), u"ann@example.com");
    // The stored number is the one the device page showed, already cut to ten digits.
    EXPECT_EQ(ReadText(settings::PhoneNumber), u"5551234567");
    EXPECT_TRUE(MatchesStoredPassword(kPassword));
    EXPECT_EQ(ReadText(settings::UnAssign), u"no");
    WCHAR active[16] = {};
    ReadRegistryText(HKEY_LOCAL_MACHINE, kLapKey, kActiveLapValue, active, 16);
    EXPECT_EQ(std::u16string(active), u"lap_qz");

    // The main dialog registered the event-trigger program.
    std::vector<LONG> events;
    // Only registrations for kEventTriggerProgram are kept. Sorting makes the comparison ignore
    // the order in which the main dialog registered them.
    for (const auto& r : platform::notify::EventRegistrations()) {
        if (r.app == kEventTriggerProgram) {
            events.push_back(r.event);
        }
    }
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<LONG>{2, 6, 7, 9, 11}));
    const auto watches = platform::notify::RegistryWatches();
    // Exactly one registry watch must exist: it fires when the Cellular System Available value
    // equals 0.
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0].name, u"WirelessModeoff");
    EXPECT_EQ(watches[0].app, u"Zadedodu.exe");
    EXPECT_EQ(watches[0].value_name, u"Cellular System Available");
    EXPECT_EQ(watches[0].condition.ctComparisonType, REG_CT_EQUAL);
    EXPECT_EQ(watches[0].condition.TargetValue, 0u);
}

TEST_F(FirstRun, AbandonedAtAnyPageLeavesTheRegistryAsItWas) {
    // The snapshot must mention the radio value SetUp wrote, so the dump covers the keys the later
    // comparisons rely on.
    const std::string before = DumpRegistry();
    ASSERT_NE(before.find("Cellular System Available"), std::string::npos) << before;
    const struct {
        const char* page;
        std::function<void(ScriptedUser&)> script;
    } cases[] = {
        {"set-password page",
         [](ScriptedUser& user) {
             user.ExpectDialog(IDD_WELCOME)
                 .Choose(u"Start Here")
                 .Type(IDC_SET_EDIT, kPassword)
                 .Choose(u"Cancel");
         }},
        {"reconfirm page",
         [](ScriptedUser& user) {
             user.ExpectDialog(IDD_WELCOME)
                 .Choose(u"Start Here")
                 .Type(IDC_SET_EDIT, kPassword)
                 .Choose(u"Next")
                 .ExpectDialog(IDD_RECONFIRM_PASSWORD)
                 .Close();
         }},
        {"device page", [](ScriptedUser& user) { ToDevicePage(user).Choose(u"Cancel"); }},
        {"owner page",
         [](ScriptedUser& user) {
             ToDevicePage(user)
                 .Choose(u"Next")
                 .ExpectDialog(IDD_SETUP_OWNER)
                 .Type(IDC_SETUP_OWNER_NAME, u"Ann")
                 .Type(IDC_SETUP_OWNER_EMAIL, u"ann@example.com")
                 .TapTitleButton();
         }},
    };
    // Each page is left a different way (Cancel, a close request or the title-bar button). Every
    // run must end with 0 and leave the dump unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_TARVEL_EXITS(0, c.script);
        EXPECT_EQ(DumpRegistry(), before);
    }
}

TEST_F(FirstRun, OwnerPageChecksTheForm) {
    // The control panel's owner record starts the edits, cut to what they take.
    SetText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelName,
            u"Annabelle Marguerite Example-Owner");  // 34 characters
    SetText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelEmail, u"ann.example");
    // The 34-character name arrives cut to 24. "ann.example" lacks an at-sign and is refused, then
    // the address with two at-signs is refused. Twenty backspaces empty the field, which brings
    // the other message. Ten letters typed into the full name field are dropped, and Done then
    // opens the main dialog.
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        ToDevicePage(user)
            .Choose(u"Next")
            .ExpectDialog(IDD_SETUP_OWNER)
            .ExpectText(IDC_SETUP_OWNER_NAME, u"Annabelle Marguerite Exa")
            .ExpectText(IDC_SETUP_OWNER_EMAIL, u"ann.example")
            .Choose(u"Done")
            .ExpectMessageBox(kOops, u"Improper Entry!", MB_ICONHAND)
            .Answer(IDOK)
            .Type(IDC_SETUP_OWNER_EMAIL, std::u16string(11, u'\b') + u"ann@example@com.x")
            .Choose(u"Done")
            .ExpectMessageBox(kOops, u"Improper Entry!", MB_ICONHAND)
            .Answer(IDOK)
            .Type(IDC_SETUP_OWNER_EMAIL, std::u16string(20, u'\b'))
            .Choose(u"Done")
            .ExpectMessageBox(kOops, u"Please Complete the form!", MB_ICONHAND)
            .Answer(IDOK)
            .Type(IDC_SETUP_OWNER_EMAIL, u"ann@example.com")
            .Type(IDC_SETUP_OWNER_NAME, u"xxxxxxxxxx")  // no room beyond 24 characters
            .ExpectText(IDC_SETUP_OWNER_NAME, u"Annabelle Marguerite Exa")
            .Choose(u"Done")
            .ExpectDialog(IDD_MAIN)
            .TapTitleButton();
    });
    // The store keeps the 24 characters the field held, not the control panel's full record.
    EXPECT_EQ(ReadText(settings::OwnerName), u"Annabelle Marguerite Exa");
}

TEST_F(FirstRun, NoPhoneLineLeavesTheNumberEmpty) {
    // With only a data line listed, the device page has no number to show. The owner form is still
    // accepted without it.
    ASSERT_TRUE(platform::tapi::SetLineDevices({u"Data Line"}));
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        ToDevicePage(user)
            .ExpectText(IDC_SETUP_DEVICE_PHONE, u"")
            .Choose(u"Next")
            .Type(IDC_SETUP_OWNER_NAME, u"Ann")
            .Type(IDC_SETUP_OWNER_EMAIL, u"ann@example.com")
            .Choose(u"Done")
            .ExpectDialog(IDD_MAIN)
            .TapTitleButton();
    });
    // The missing number is stored as empty text.
    EXPECT_EQ(ReadText(settings::PhoneNumber), u"");
}

}  // namespace
