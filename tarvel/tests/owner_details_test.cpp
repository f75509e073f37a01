// The owner details dialogs as the owner uses them from the main dialog: the owner's name and
// e-mail address, the emergency number, and the number the call-owner button dials, picked from
// the owner's contact card or typed in.
#include <vector>

#include "owner_details.h"
#include "owner_contacts.h"
#include "tarvel_fixture.h"

namespace {

using namespace tarvel_testing;

// The refusal text shared by all three dialogs when a required field is left empty.
constexpr WCHAR kImproper[] = u"Please make proper entries!";

// Clears a field of up to 60 characters, then types `text`.
std::u16string Retype(std::u16string_view text) {
    // Retype(u"112") is 63 characters: 60 backspaces and then 1, 1, 2. Retype(u"") only clears the
    // field.
    return std::u16string(60, u'\b') + std::u16string(text);
}

// Every test opens with the owner name "Ann Example" and kOwnerEmail stored.
class OwnerDetails : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        SetUpDevice(u"Ann Example", kOwnerEmail);
    }
};

// --- Owner identification ----------------------------------------------------------------------

TEST_F(OwnerDetails, OwnerIdentificationStoresNameAndAddressOnOk) {
    // RunInProcess runs the dialog with its proc and returns the dialog's result. The name takes
    // 24 characters ("Bartholomew Ignatius Own"), and the address takes 49.
    const INT_PTR result = RunInProcess(IDD_OWNER_ID, OwnerIdDlgProc, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_OWNER_ID)
            .ExpectTitle(u"Owner Identification:")
            .ExpectSoftKeys({u"OK", u"Cancel"})
            .ExpectText(IDC_OWNER_ID_NAME, u"Ann Example")
            .ExpectText(IDC_OWNER_ID_EMAIL, kOwnerEmail)
            .ExpectFocus(IDC_OWNER_ID_NAME)
            .ExpectText(IDC_OWNER_ID_GET_INFO, u"Get Owner Info.")
            .ExpectImage(IDC_OWNER_ID_NAME_UNDERLINE, IDB_UNDERLINE)
            .ExpectImage(IDC_OWNER_ID_EMAIL_UNDERLINE, IDB_UNDERLINE)
            // No room beyond 24 and 49 characters.
            .Type(IDC_OWNER_ID_NAME, Retype(u"Bartholomew Ignatius Owner-Smythe"))
            .ExpectText(IDC_OWNER_ID_NAME, u"Bartholomew Ignatius Own")
            .Type(IDC_OWNER_ID_EMAIL,
                  Retype(u"bartholomew.ignatius.owner-smythe@mail.example.com.xyz"))
            .ExpectText(IDC_OWNER_ID_EMAIL, u"bartholomew.ignatius.owner-smythe@mail.example.co")
            .Choose(u"OK");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ReadText(settings::OwnerName), u"Bartholomew Ignatius Own");
    EXPECT_EQ(ReadText(settings::OwnerEmail), u"bartholomew.ignatius.owner-smythe@mail.example.co");
    // 50 bytes is 25 UTF-16 units: the 24 characters and a terminator. 100 bytes is the 49
    // characters of the address and one more.
    EXPECT_EQ(StoredBytes(kGeneralKey, u"OwnerName"), 50u);
    EXPECT_EQ(StoredBytes(kGeneralKey, u"OwnerEmail"), 100u);
}

// Each field is emptied in turn while the other keeps its stored text. In both cases OK is refused
// and the dialog stays open.
TEST_F(OwnerDetails, OwnerIdentificationRefusesAnEmptyField) {
    const std::string before = DumpRegistry();
    for (int field : {IDC_OWNER_ID_NAME, IDC_OWNER_ID_EMAIL}) {
        SCOPED_TRACE(field);
        RunInProcess(IDD_OWNER_ID, OwnerIdDlgProc, [field](ScriptedUser& user) {
            user.ExpectDialog(IDD_OWNER_ID)
                .Type(field, Retype(u""))
                .Choose(u"OK")
                .ExpectMessageBox(kOops, kImproper, MB_ICONHAND)
                .Answer(IDOK)
                .ExpectDialog(IDD_OWNER_ID)  // it stays
                .Choose(u"Cancel");
        });
        // The registry is checked after each field, so a write made before the refusal would show
        // up.
        EXPECT_EQ(DumpRegistry(), before);
    }
}

// Get Owner Info applies the same limits. The 34-character name becomes its first 24 characters,
// and the 51-character address becomes its first 49.
TEST_F(OwnerDetails, GetOwnerInfoCopiesTheOwnerRecordCut) {
    SetText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelName,
            u"Annabelle Marguerite Example-Owner");  // 34 characters
    SetText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelEmail,
            u"annabelle.marguerite.example-owner@mail.example.com");  // 51
    // Both scripts fill the fields the same way and differ only in the soft key that closes the
    // dialog.
    auto script = [](bool ok) {
        return [ok](ScriptedUser& user) {
            user.ExpectDialog(IDD_OWNER_ID)
                .Click(IDC_OWNER_ID_GET_INFO)
                .ExpectText(IDC_OWNER_ID_NAME, u"Annabelle Marguerite Exa")
                .ExpectText(IDC_OWNER_ID_EMAIL,
                            u"annabelle.marguerite.example-owner@mail.example.c")
                .Choose(ok ? u"OK" : u"Cancel");
        };
    };
    // Nothing is stored until OK.
    const std::string before = DumpRegistry();
    // Cancel after the fields were filled returns IDCANCEL and leaves the registry unchanged.
    EXPECT_EQ(RunInProcess(IDD_OWNER_ID, OwnerIdDlgProc, script(false)), IDCANCEL);
    EXPECT_EQ(DumpRegistry(), before);

    EXPECT_EQ(RunInProcess(IDD_OWNER_ID, OwnerIdDlgProc, script(true)), IDOK);
    EXPECT_EQ(ReadText(settings::OwnerName), u"Annabelle Marguerite Exa");
    EXPECT_EQ(ReadText(settings::OwnerEmail), u"annabelle.marguerite.example-owner@mail.example.c");
}

TEST_F(OwnerDetails, AMissingOwnerRecordGivesEmptyFields) {
    SetText(HKEY_CURRENT_USER, kOwnerControlPanelKey, kOwnerControlPanelName, u"Ann");
    // The key is deleted only on the second pass. The first pass needs it to exist without an
    // e-mail value.
    for (bool key_exists : {true, false}) {
        SCOPED_TRACE(key_exists ? "no e-mail value" : "no key");
        if (!key_exists) {
            ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kOwnerControlPanelKey), ERROR_SUCCESS);
        }
        RunInProcess(IDD_OWNER_ID, OwnerIdDlgProc, [key_exists](ScriptedUser& user) {
            user.ExpectDialog(IDD_OWNER_ID)
                .Click(IDC_OWNER_ID_GET_INFO)
                .ExpectText(IDC_OWNER_ID_NAME, key_exists ? u"Ann" : u"")
                .ExpectText(IDC_OWNER_ID_EMAIL, u"")
                .Choose(u"OK")
                .ExpectMessageBox(kOops, kImproper, MB_ICONHAND)
                .Answer(IDOK)
                .Choose(u"Cancel");
        });
        // Either way the empty address is refused, so the stored address stays kOwnerEmail.
        EXPECT_EQ(ReadText(settings::OwnerEmail), kOwnerEmail);
    }
}

// With kGeneralKey deleted, the fields open empty, and OK with valid entries leaves the dialog
// open.
TEST_F(OwnerDetails, OwnerIdentificationStaysWhenTheStoreCannotBeWritten) {
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kGeneralKey), ERROR_SUCCESS);
    const std::string before = DumpRegistry();
    const INT_PTR result = RunInProcess(IDD_OWNER_ID, OwnerIdDlgProc, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_OWNER_ID)
            .ExpectText(IDC_OWNER_ID_NAME, u"")  // nothing to read
            .ExpectText(IDC_OWNER_ID_EMAIL, u"")
            .Type(IDC_OWNER_ID_NAME, u"Ann")
            .Type(IDC_OWNER_ID_EMAIL, kOwnerEmail)
            .Choose(u"OK")
            .ExpectDialog(IDD_OWNER_ID)
            .Choose(u"Cancel");
    });
    EXPECT_EQ(result, IDCANCEL);
    // The key is not created again by the attempted store.
    EXPECT_EQ(DumpRegistry(), before);
}

// --- Emergency number --------------------------------------------------------------------------

TEST_F(OwnerDetails, EmergencyNumberTakesUpToThreeDigits) {
    // typed is what the script types, and stored is what the field must show and what CEData must
    // hold afterwards.
    struct Case {
        std::u16string typed;
        std::u16string stored;
    } const cases[] = {
        {u"", u"911"},
        {Retype(u"112"), u"112"},
        {Retype(u"9990"), u"999"},  // the fourth digit does not go in
        {Retype(u"a1-2"), u"12"},   // digits only
    };
    // Typing nothing keeps 911. "9990" keeps 999 because the field holds three digits, and "a1-2"
    // keeps only the digits, "12".
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.stored));
        // Each case starts from "911", so the dialog always opens showing that number.
        ASSERT_EQ(WriteSettingText(settings::CEData, u"911"), ERROR_SUCCESS);
        const INT_PTR result =
            RunInProcess(IDD_EMERGENCY_NUMBER, EmergencyNumberDlgProc, [&c](ScriptedUser& user) {
                user.ExpectDialog(IDD_EMERGENCY_NUMBER)
                    .ExpectTitle(u"Call Emergency")
                    .ExpectSoftKeys({u"OK", u"Cancel"})
                    .ExpectText(IDC_EMERGENCY_LABEL, u"To make an emergency call, dial:")
                    .ExpectText(IDC_EMERGENCY_NUMBER, u"911")
                    .ExpectImage(IDC_EMERGENCY_UNDERLINE, IDB_UNDERLINE_EMERGENCY)
                    .Type(IDC_EMERGENCY_NUMBER, c.typed)
                    .ExpectText(IDC_EMERGENCY_NUMBER, c.stored)
                    .Choose(u"OK");
            });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(ReadText(settings::CEData), c.stored);
        // CEData takes 25 bytes whatever the number's length: the same for 911, 112, 999 and 12.
        EXPECT_EQ(StoredBytes(kSettingsKey, u"CEData"), 25u);
    }
}

// An empty emergency field is refused, and Cancel then leaves nothing stored.
TEST_F(OwnerDetails, EmergencyNumberRefusesAnEmptyField) {
    const std::string before = DumpRegistry();
    RunInProcess(IDD_EMERGENCY_NUMBER, EmergencyNumberDlgProc, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_EMERGENCY_NUMBER)
            .Type(IDC_EMERGENCY_NUMBER, Retype(u""))
            .Choose(u"OK")
            .ExpectMessageBox(kOops, kImproper, MB_ICONHAND)
            .Answer(IDOK)
            .ExpectDialog(IDD_EMERGENCY_NUMBER)
            .Choose(u"Cancel");
    });
    EXPECT_EQ(DumpRegistry(), before);
}

// --- Owner number ------------------------------------------------------------------------------

// What the owner number dialog shows in its entry-list mode.
ScriptedUser& ExpectEntryList(ScriptedUser& user, std::vector<std::u16string> entries) {
    // In entry-list mode, the tag chooser and the number it resolves to are shown, while the edit
    // field and its underline are hidden.
    return user.ExpectDialog(IDD_OWNER_NUMBER)
        .ExpectTitle(u"Set the Call Information:")
        .ExpectSoftKeys({u"OK", u"Cancel"})
        .ExpectText(IDC_OWNER_NUMBER_LABEL, u"Select the Owner Number:")
        .ExpectVisible(IDC_OWNER_NUMBER_TAGS, true)
        .ExpectVisible(IDC_OWNER_NUMBER_VALUE, true)
        .ExpectVisible(IDC_OWNER_NUMBER_EDIT, false)
        .ExpectVisible(IDC_OWNER_NUMBER_UNDERLINE, false)
        .Expect("the chooser's entries", [entries](const Screen& s) {
            // The chooser's items must equal entries exactly, in the same order. An empty list
            // means a chooser with no items.
            const WindowNode* combo = s.Find(IDC_OWNER_NUMBER_TAGS);
            return combo != nullptr && combo->items == entries;
        });
}

// The typed mode is the reverse of the entry list: only the edit field and its underline are
// shown, under a different label.
ScriptedUser& ExpectTypedNumber(ScriptedUser& user, std::u16string_view number) {
    return user.ExpectDialog(IDD_OWNER_NUMBER)
        .ExpectText(IDC_OWNER_NUMBER_LABEL, u"Enter the Owner Number:")
        .ExpectVisible(IDC_OWNER_NUMBER_TAGS, false)
        .ExpectVisible(IDC_OWNER_NUMBER_VALUE, false)
        .ExpectVisible(IDC_OWNER_NUMBER_EDIT, true)
        .ExpectVisible(IDC_OWNER_NUMBER_UNDERLINE, true)
        .ExpectImage(IDC_OWNER_NUMBER_UNDERLINE, IDB_UNDERLINE_OWNER_NUMBER)
        .ExpectText(IDC_OWNER_NUMBER_EDIT, number);
}

// With no owner card, the dialog opens in typed mode and shows the stored COData as text, with
// "None" shown as empty.
TEST_F(OwnerDetails, AnEmptyContactListAsksForTheNumber) {
    struct Case {
        LPCWSTR stored;
        std::u16string shown;
        std::u16string typed;
        std::u16string after;
    } const cases[] = {
        {u"None", u"", u"", u""},  // also an empty field is stored
        {u"None", u"", u"5550123", u"5550123"},
        {u"5550123", u"5550123", u"4", u"55501234"},
        {u"W1", u"W1", u"", u"W1"},  // a tag with no card to resolve it is a text like any other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.stored) + " + " + platform::Utf16ToUtf8(c.typed));
        // Type adds to what is shown, so "5550123" plus "4" is stored as "55501234".
        ASSERT_EQ(WriteSettingText(settings::COData, c.stored), ERROR_SUCCESS);
        const INT_PTR result =
            RunInProcess(IDD_OWNER_NUMBER, OwnerNumberDlgProc, [&c](ScriptedUser& user) {
                ExpectTypedNumber(user, c.shown).Type(IDC_OWNER_NUMBER_EDIT, c.typed).Choose(u"OK");
            });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(ReadText(settings::COData), c.after);
        // In typed mode COData is always written as 30 bytes, even when the field is empty.
        EXPECT_EQ(StoredBytes(kSettingsKey, u"COData"), 30u);
    }
}

// The owner's card is found by kOwnerEmail in either e-mail slot, even when another contact comes
// first. Its numbers are listed as tags, and OK stores the selected tag.
TEST_F(OwnerDetails, OwnerNumberFromTheContactCard) {
    struct Case {
        const char* what;
        std::vector<Contact> contacts;
        LPCWSTR stored;
        std::vector<std::u16string> entries;
        std::u16string pick;  // empty: the entry shown at opening is kept
        std::u16string number;
        std::u16string after;
    } const cases[] = {
        {"no contact carries the address", {Stranger()}, u"W1", {}, u"", u"", u"    "},
        {"only a work number", {OwnerAtWorkOnly()}, u"None", {u"W1"}, u"", u"", u"W1"},
        {"the stored tag",
         {Stranger(), Owner()},
         u"W2",
         {u"H1", u"H2", u"W1", u"W2", u"A"},
         u"",
         u"555 0202",
         u"W2"},
        {"another entry picked",
         {Owner()},
         u"H1",
         {u"H1", u"H2", u"W1", u"W2", u"A"},
         u"A",
         u"555 0301",
         u"A"},
        // The stored tag has no entry: nothing is selected and OK stores four blanks.
        {"nothing selected", {OwnerAtWorkOnly()}, u"H2", {u"W1"}, u"", u"", u"    "},
    };
    // No address match still gives the entry list, but an empty one, and OK stores four blanks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the whole contacts store, so one case's cards never reach the next.
        SetContacts(c.contacts);
        ASSERT_EQ(WriteSettingText(settings::COData, c.stored), ERROR_SUCCESS);
        const INT_PTR result =
            RunInProcess(IDD_OWNER_NUMBER, OwnerNumberDlgProc, [&c](ScriptedUser& user) {
                ExpectEntryList(user, c.entries);
                // An empty pick checks only what the dialog selected at opening.
                if (!c.pick.empty()) {
                    user.Pick(IDC_OWNER_NUMBER_TAGS, c.pick)
                        .ExpectSelection(IDC_OWNER_NUMBER_TAGS, c.pick);
                }
                user.ExpectText(IDC_OWNER_NUMBER_VALUE, c.number).Choose(u"OK");
            });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(ReadText(settings::COData), c.after);
        // Tags and blanks are written with kCODataTagBytes, not the 30 bytes used by typed
        // numbers.
        EXPECT_EQ(StoredBytes(kSettingsKey, u"COData"), kCODataTagBytes);
    }
}

// The mode follows the contacts store at each opening, not the form of the stored COData.
TEST_F(OwnerDetails, ATypedNumberDoesNotOutliveItsOpening) {
    ASSERT_EQ(WriteSettingText(settings::COData, u"None"), ERROR_SUCCESS);
    RunInProcess(IDD_OWNER_NUMBER, OwnerNumberDlgProc, [](ScriptedUser& user) {
        ExpectTypedNumber(user, u"").Type(IDC_OWNER_NUMBER_EDIT, u"5550123").Choose(u"OK");
    });
    ASSERT_EQ(ReadText(settings::COData), u"5550123");

    // The owner's card appears; OK now stores the choice, not the hidden field's text.
    SetContacts({Owner()});
    RunInProcess(IDD_OWNER_NUMBER, OwnerNumberDlgProc, [](ScriptedUser& user) {
        // Before any pick, the value shows "555 0301", the assistant number.
        ExpectEntryList(user, {u"H1", u"H2", u"W1", u"W2", u"A"})
            .ExpectText(IDC_OWNER_NUMBER_VALUE, u"555 0301")  // the last number read
            .Pick(IDC_OWNER_NUMBER_TAGS, u"W1")
            .ExpectText(IDC_OWNER_NUMBER_VALUE, u"555 0201")
            .Choose(u"OK");
    });
    // OK stores the picked tag, and the typed "5550123" is dropped.
    EXPECT_EQ(ReadText(settings::COData), u"W1");
}

// --- Ways out without storing ------------------------------------------------------------------

struct OwnerDialog {
    // Names the dialog in SCOPED_TRACE output.
    const char* what;
    int template_id;
    DLGPROC proc;
    // Text is typed here first, so Cancel or Enter is tested with an unsaved change in the dialog.
    int field;  // something to type into first
};
// The owner number dialog is listed by its edit field. It opens in typed mode because the
// fixture's store holds no owner card.
const OwnerDialog kOwnerDialogs[] = {
    {"owner identification", IDD_OWNER_ID, OwnerIdDlgProc, IDC_OWNER_ID_NAME},
    {"emergency number", IDD_EMERGENCY_NUMBER, EmergencyNumberDlgProc, IDC_EMERGENCY_NUMBER},
    {"owner number, typed", IDD_OWNER_NUMBER, OwnerNumberDlgProc, IDC_OWNER_NUMBER_EDIT},
};

// Both Cancel and the Enter key end every dialog with IDCANCEL and store nothing.
TEST_F(OwnerDetails, CancelAndEnterStoreNothing) {
    const std::string before = DumpRegistry();
    for (const OwnerDialog& d : kOwnerDialogs) {
        for (bool enter : {false, true}) {
            SCOPED_TRACE(std::string(d.what) + (enter ? ", Enter" : ", Cancel"));
            const INT_PTR result =
                RunInProcess(d.template_id, d.proc, [&d, enter](ScriptedUser& user) {
                    user.ExpectDialog(d.template_id).Type(d.field, u"1");
                    if (enter) {
                        user.Enter();
                    } else {
                        user.Choose(u"Cancel");
                    }
                });
            // Enter returns the same IDCANCEL as Cancel, not IDOK.
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(DumpRegistry(), before);
        }
    }
}

// W1 is selected at opening. Picking H2 and then cancelling keeps W1 stored.
TEST_F(OwnerDetails, CancelInTheEntryListStoresNothing) {
    SetContacts({Owner()});
    ASSERT_EQ(WriteSettingText(settings::COData, u"W1"), ERROR_SUCCESS);
    const std::string before = DumpRegistry();
    RunInProcess(IDD_OWNER_NUMBER, OwnerNumberDlgProc, [](ScriptedUser& user) {
        ExpectEntryList(user, {u"H1", u"H2", u"W1", u"W2", u"A"})
            .ExpectSelection(IDC_OWNER_NUMBER_TAGS, u"W1")
            .Pick(IDC_OWNER_NUMBER_TAGS, u"H2")
            .Choose(u"Cancel");
    });
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(OwnerDetails, ACloseRequestEndsTarvel) {
    for (const OwnerDialog& d : kOwnerDialogs) {
        SCOPED_TRACE(d.what);
        // The dialog is run inside EXPECT_EXIT because the close request ends the process with
        // code 0. The test then passes on that exit code.
        EXPECT_EXIT(
            RunInProcess(d.template_id, d.proc,
                         [&d](ScriptedUser& user) { user.ExpectDialog(d.template_id).Close(); }),
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
