// The owner's contact lookup in its three modes, against the device's contacts store: which
// contact counts as the owner's, what the chooser offers and selects, what the number line and the
// main dialog's label show, and what is stored back.
#include <optional>
#include <vector>

#include "contact_lookup.h"
#include "dialog_builder.h"
#include "owner_contacts.h"
#include "platform/pim.h"
#include "tarvel_fixture.h"

namespace {

using namespace tarvel_testing;
using platform::testing::DialogBuilder;

// The text both statics start with: a static still showing it was never written by the lookup.
constexpr WCHAR kUntouched[] = u"untouched";

// Accepts the default focus and handles nothing else, so only the lookup changes the page's
// controls.
INT_PTR PlainProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The controls the lookup writes to, on one page: the owner number dialog's chooser and number
// line, and the main dialog's label. Both statics start as kUntouched.
class ContactLookup : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        // The owner's e-mail is kOwnerEmail; the contacts carrying that address are the ones the
        // lookup treats as the owner's.
        SetUpDevice(u"Ann Example", kOwnerEmail);
        // Sizes are in dialog units; the combo lists the tags, the first static is the number
        // line, the second the main dialog's label.
        builder_.Combo(IDC_OWNER_NUMBER_TAGS, 4, 16, 40, 60)
            .Static(IDC_OWNER_NUMBER_VALUE, kUntouched, 48, 19, 108, 10)
            .Static(IDC_MAIN_OWNER_NUMBER, kUntouched, 4, 40, 108, 10);
        NewPage();
    }
    void TearDown() override { DestroyWindow(page_); }

    // The page as it is before any lookup.
    void NewPage() {
        // The old page goes first, so each case starts with an empty chooser and both statics at
        // kUntouched.
        if (page_ != nullptr) {
            DestroyWindow(page_);
        }
        page_ = CreateDialogIndirectParamW(nullptr, builder_.Template(), nullptr, PlainProc, 0);
        ASSERT_NE(page_, nullptr);
    }

    // Each lookup runs inside its own open and close of the store, so no case sees a store left
    // open by another.
    int LookUp(ContactLookupMode mode) {
        EXPECT_TRUE(OpenContactStore());
        const int result = LookUpOwnerContact(mode, page_);
        CloseContactStore();
        return result;
    }

    std::vector<std::u16string> Entries() {
        std::vector<std::u16string> entries;
        const LRESULT count = SendDlgItemMessageW(page_, IDC_OWNER_NUMBER_TAGS, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // 16 units hold every tag these tests expect.
            WCHAR entry[16] = {};
            SendDlgItemMessageW(page_, IDC_OWNER_NUMBER_TAGS, CB_GETLBTEXT, i,
                                reinterpret_cast<LPARAM>(entry));
            entries.push_back(entry);
        }
        return entries;
    }
    // The selected entry's text; none when nothing is selected.
    std::optional<std::u16string> Selected() {
        const LRESULT index = SendDlgItemMessageW(page_, IDC_OWNER_NUMBER_TAGS, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives CB_ERR when no entry is selected.
        if (index == CB_ERR) {
            return std::nullopt;
        }
        // at() throws if the selection index lies past the entries read.
        return Entries().at(static_cast<std::size_t>(index));
    }
    std::u16string Text(int control) {
        WCHAR text[100] = {};
        // Reads at most 99 units plus the terminator.
        GetDlgItemTextW(page_, control, text, 100);
        return text;
    }

    DialogBuilder builder_{u"Lookup", 0, 0, 160, 60};
    HWND page_ = nullptr;
};

TEST_F(ContactLookup, FillOffersTheOwnersNumbersAndSelectsTheStoredTag) {
    // The owner with the address moved from the second e-mail field into the third; the lookup
    // must still find it.
    Contact third_address = Owner();
    third_address.email2.clear();
    third_address.email3 = kOwnerEmail;
    // The owner whose address differs from kOwnerEmail only in letter case; the table expects no
    // match.
    Contact other_case = Owner();
    other_case.email2 = u"Ann@example.com";
    // A second contact with the owner's address in its first field and its own home and business
    // numbers.
    const Contact second_owner = With({{&Contact::email1, kOwnerEmail},
                                       {&Contact::home, u"555 7101"},
                                       {&Contact::business, u"555 7201"}});

    struct Case {
        const char* what;
        std::vector<Contact> contacts;
        LPCWSTR co_data;
        int result;
        std::vector<std::u16string> entries;
        std::optional<std::u16string> selected;
        // Text of IDC_OWNER_NUMBER_VALUE after the fill; kUntouched when no number was written.
        std::u16string number;  // the number line
        // COData after the fill: only "None" is rewritten, to "H1".
        std::u16string co_data_after;
    } const cases[] = {
        {"third address matches",
         {Stranger(), third_address},
         u"W2",
         1,
         {u"H1", u"H2", u"W1", u"W2", u"A"},
         u"W2",
         u"555 0202",
         u"W2"},
        {"letter case differs: no match",
         {other_case},
         u"W1",
         1,
         {},
         std::nullopt,
         kUntouched,
         u"W1"},
        {"only a business number",
         {OwnerAtWorkOnly()},
         u"W1",
         1,
         {u"W1"},
         u"W1",
         u"555 0201",
         u"W1"},
        // The home number is shown although there is none, and entry 0 is selected whatever it is.
        {"None becomes H1", {OwnerAtWorkOnly()}, u"None", 1, {u"W1"}, u"W1", u"", u"H1"},
        {"H1", {Owner()}, u"H1", 1, {u"H1", u"H2", u"W1", u"W2", u"A"}, u"H1", u"555 0101", u"H1"},
        {"a stored tag without its number leaves the selection",
         {OwnerAtWorkOnly()},
         u"A",
         1,
         {u"W1"},
         std::nullopt,
         u"",
         u"A"},
        // A typed number is no tag: the number line keeps the last number read.
        {"a typed number",
         {Owner()},
         u"5550123",
         1,
         {u"H1", u"H2", u"W1", u"W2", u"A"},
         std::nullopt,
         u"555 0301",
         u"5550123"},
        {"empty contact list", {}, u"None", 0, {}, std::nullopt, kUntouched, u"None"},
        {"no contact carries the address",
         {Stranger()},
         u"None",
         1,
         {},
         std::nullopt,
         kUntouched,
         u"None"},
        // Every matching contact is applied in turn; a tag is offered once.
        {"two contacts carry the address",
         {Owner(), Stranger(), second_owner},
         u"W1",
         1,
         {u"H1", u"H2", u"W1", u"W2", u"A"},
         u"W1",
         u"555 7201",
         u"W1"},
    };
    // Contacts and COData are set before the page is rebuilt, so every case starts from the same
    // empty controls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetContacts(c.contacts);
        ASSERT_EQ(WriteSettingText(settings::COData, c.co_data), ERROR_SUCCESS);
        NewPage();

        // Only the empty contact list returns 0; a list in which no contact matches still returns
        // 1.
        EXPECT_EQ(LookUp(kLookupFill), c.result);
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Text(IDC_OWNER_NUMBER_VALUE), c.number);
        // Filling never writes the main dialog's label.
        EXPECT_EQ(Text(IDC_MAIN_OWNER_NUMBER), kUntouched);
        EXPECT_EQ(ReadText(settings::COData), c.co_data_after);
    }
}

TEST_F(ContactLookup, NoneBecomesH1WithTheTagsByteCount) {
    SetContacts({Owner()});
    ASSERT_EQ(WriteSettingText(settings::COData, u"None"), ERROR_SUCCESS);
    // The stored "None" is rewritten as "H1" by this fill, as in the table above.
    LookUp(kLookupFill);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // With no data buffer the query only reports the value's size in bytes.
    EXPECT_EQ(RegQueryValueExW(key, u"COData", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // The size must be kCODataTagBytes, a fixed byte count for a tag, not one worked out from the
    // length of "H1".
    EXPECT_EQ(size, kCODataTagBytes);
}

TEST_F(ContactLookup, SummaryShowsTheChosenTagAndItsNumber) {
    // Listed before Owner(), this contact carries the address in its third field and its own
    // business number, which must win.
    const Contact first_owner =
        With({{&Contact::email3, kOwnerEmail}, {&Contact::business, u"555 7201"}});
    struct Case {
        const char* what;
        std::vector<Contact> contacts;
        LPCWSTR co_data;
        int result;
        std::u16string label;
    } const cases[] = {
        {"a tag", {Stranger(), Owner()}, u"W1", 1, u"W1: 555 0201"},
        {"the assistant", {Owner()}, u"A", 1, u"A: 555 0301"},
        {"a tag without its number", {With({{&Contact::email1, kOwnerEmail}})}, u"H2", 1, u"H2: "},
        {"None", {Owner()}, u"None", 1, kUntouched},
        // The main dialog then shows the stored text itself.
        {"a typed number", {Owner()}, u"5550123", 0, kUntouched},
        {"empty contact list", {}, u"W1", 0, kUntouched},
        {"no contact carries the address", {Stranger()}, u"W1", 1, kUntouched},
        {"the first matching contact decides", {first_owner, Owner()}, u"W1", 1, u"W1: 555 7201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetContacts(c.contacts);
        ASSERT_EQ(WriteSettingText(settings::COData, c.co_data), ERROR_SUCCESS);
        // The page is not rebuilt between these cases, so the label is reset by hand.
        SetDlgItemTextW(page_, IDC_MAIN_OWNER_NUMBER, kUntouched);

        // A typed number and the empty contact list return 0 and leave the label; "None" and no
        // match return 1 and leave it too.
        EXPECT_EQ(LookUp(kLookupSummary), c.result);
        EXPECT_EQ(Text(IDC_MAIN_OWNER_NUMBER), c.label);
        EXPECT_EQ(Text(IDC_OWNER_NUMBER_VALUE), kUntouched);
        EXPECT_EQ(Entries(), std::vector<std::u16string>{});
        // The summary only reads, whatever it shows.
        EXPECT_EQ(ReadText(settings::COData), c.co_data);  // the summary stores nothing
    }
}

TEST_F(ContactLookup, RefreshShowsTheSelectedEntrysNumber) {
    SetContacts({Owner()});
    ASSERT_EQ(WriteSettingText(settings::COData, u"H1"), ERROR_SUCCESS);
    // Filling first gives the chooser its five entries, H1 to A, to select among.
    ASSERT_EQ(LookUp(kLookupFill), 1);
    struct Step {
        int select;  // CB_ERR: nothing selected
        std::u16string number;
    } const steps[] = {
        {1, u"555 0102"},      {4, u"555 0301"}, {2, u"555 0201"},
        {CB_ERR, u"555 0201"}, {0, u"555 0101"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.select);
        // Casting CB_ERR clears the selection; the number line then keeps the last number shown,
        // "555 0201" from the W1 step before.
        SendDlgItemMessageW(page_, IDC_OWNER_NUMBER_TAGS, CB_SETCURSEL,
                            static_cast<WPARAM>(s.select), 0);
        EXPECT_EQ(LookUp(kLookupRefresh), 1);
        EXPECT_EQ(Text(IDC_OWNER_NUMBER_VALUE), s.number);
    }
    // Five entries still: a refresh changes only the number line.
    EXPECT_EQ(Entries().size(), 5u);  // refreshing adds nothing
    EXPECT_EQ(ReadText(settings::COData), u"H1");
}

// The contact has no address at all, and the owner's address is empty: nothing matches, so no
// entries, and "None" is not rewritten to "H1".
TEST_F(ContactLookup, AnEmptyOwnerAddressNamesNobody) {
    SetContacts({With({{&Contact::first_name, u"No address"}, {&Contact::home, u"555 0000"}})});
    ASSERT_EQ(WriteSettingText(settings::OwnerEmail, u""), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::COData, u"None"), ERROR_SUCCESS);
    EXPECT_EQ(LookUp(kLookupFill), 1);
    EXPECT_EQ(Entries(), std::vector<std::u16string>{});
    EXPECT_EQ(ReadText(settings::COData), u"None");
}

TEST_F(ContactLookup, AStoreThatCannotBeStartedShowsNothing) {
    // A thread already in the other COM model cannot use the store.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    SetContacts({Owner()});
    ASSERT_EQ(WriteSettingText(settings::COData, u"None"), ERROR_SUCCESS);
    EXPECT_FALSE(OpenContactStore());
    for (ContactLookupMode mode : {kLookupSummary, kLookupFill, kLookupRefresh}) {
        // Every mode returns 0 without touching the controls or the stored value.
        EXPECT_EQ(LookUpOwnerContact(mode, page_), 0);
    }
    CloseContactStore();
    EXPECT_EQ(Entries(), std::vector<std::u16string>{});
    EXPECT_EQ(Text(IDC_OWNER_NUMBER_VALUE), kUntouched);
    EXPECT_EQ(Text(IDC_MAIN_OWNER_NUMBER), kUntouched);
    EXPECT_EQ(ReadText(settings::COData), u"None");
    // Closing left the thread's own initialisation alone.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
