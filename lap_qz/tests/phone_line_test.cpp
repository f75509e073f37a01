// Call screening while the lock screen is up, and the owner's numbers from the contacts store.
#include <optional>
#include <vector>

#include "lap_fixture.h"
#include "platform/host/phone.h"
#include "platform/host/pim.h"
#include "platform/host/tapi.h"

namespace lap_test {
namespace {

using platform::contacts::Contact;
using platform::phone::CallOutcome;

// Tests two jobs of the lock screen's phone handling: screening incoming calls while a lock is up,
// and finding the owner's number in the contacts store from the COData setting. Each test adds
// contacts with AddContact and writes settings. It then either drives the lock screen through a
// ScriptedUser or calls LookUpOwnerNumber and CallOwner directly. Results are read from the shared
// OwnerNumbers slots, from each rung call's outcome, and from the outgoing call-log entries after
// a size taken before the action. kOwnerHome is OwnerContact's home number with its brackets,
// blanks and dashes removed, the form the lookup stores.
constexpr WCHAR kOwnerHome[] = u"5550102000";  // the owner's home number, cleaned

// Every number field gets a differently formatted number, so each COData tag in the lookup table
// has its own expected result. Only email2 holds the owner's address, so a lookup that checked
// just the first address would find nothing.
Contact OwnerContact() {
    Contact c;
    c.first_name = u"Owen";
    c.last_name = u"Owner";
    c.email1 = u"owen@home.example";
    c.email2 = kOwnerEmail;
    c.home = u"(555) 010-2000";
    c.home2 = u"555 010 2001";
    c.business = u"+1 (555) 010-3000";
    c.business2 = u"555-010-3001";
    c.assistant = u"(555)0104000";
    return c;
}

// Most tests add this contact before the owner. A lookup that matched its near-miss address, or
// stopped at the first contact, would then yield 5559990000, which is also the "other" caller in
// the screening table.
Contact Stranger() {
    Contact c;
    c.first_name = u"Sam";
    c.email1 = u"sam@example.com";
    c.email2 = u"Owner@example.com";  // not the same address: case counts
    c.home = u"555 999 0000";
    return c;
}

// ASSERT_TRUE inside a void helper returns only from the helper: a failed add marks the test
// failed, but the caller goes on.
void AddContact(const Contact& contact) {
    auto oid = platform::contacts::Add(contact);
    ASSERT_TRUE(oid) << oid.error();
}

// The numbers dialled since `from` (an index into the call log).
std::vector<std::u16string> DialledSince(std::size_t from) {
    // Only outgoing entries are kept, so calls rung into the device during a test never appear
    // here. If the log cannot be read, the failure is recorded and the `log &&` guard ends the
    // loop with an empty list.
    std::vector<std::u16string> numbers;
    auto log = platform::phone::CallLog();
    EXPECT_TRUE(log) << log.error();
    for (std::size_t i = from; log && i < log->size(); ++i) {
        if ((*log)[i].direction == platform::phone::CallDirection::kOutgoing) {
            numbers.push_back((*log)[i].number);
        }
    }
    return numbers;
}

// Gives 0 when the log cannot be read, so a later DialledSince then scans from the first entry.
std::size_t CallLogSize() {
    auto log = platform::phone::CallLog();
    return log ? log->size() : 0;
}

class PhoneLine : public LapTest {};

// With block 1 and owner calls 1, the owner's call is accepted and the other is dropped. Owner
// calls of 0 and 2 both drop the owner, so only the value 1 lets the owner through. With block 0
// every call rings, and a withheld number rings in every row.
TEST_F(PhoneLine, CallScreeningTable) {
    AddContact(Stranger());
    AddContact(OwnerContact());
    // H1 makes the lookup store the owner's cleaned home number, kOwnerHome, which is the first
    // caller below.
    ASSERT_EQ(WriteSettingText(settings::COData, u"H1"), ERROR_SUCCESS);
    struct Case {
        DWORD block;
        DWORD ownerCalls;
        CallOutcome owner, other, withheld;
    } const cases[] = {
        {1, 1, CallOutcome::kAccepted, CallOutcome::kDropped, CallOutcome::kRinging},
        {1, 0, CallOutcome::kDropped, CallOutcome::kDropped, CallOutcome::kRinging},
        {1, 2, CallOutcome::kDropped, CallOutcome::kDropped, CallOutcome::kRinging},
        {0, 1, CallOutcome::kRinging, CallOutcome::kRinging, CallOutcome::kRinging},
        {0, 0, CallOutcome::kRinging, CallOutcome::kRinging, CallOutcome::kRinging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << ", owner calls " << c.ownerCalls);
        ASSERT_EQ(WriteSettingNumber(settings::whLocal, c.block), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingNumber(settings::whoLocal, c.ownerCalls), ERROR_SUCCESS);
        // A fresh lock for each row makes the screen read that row's whLocal and whoLocal values.
        RequestLockRecord(kReasonLockNow);
        std::vector<std::int64_t> calls;
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN)
            .Do([&calls] {
                // The callers are, in order, the owner, the stranger, and a withheld number given
                // as an empty optional.
                for (std::optional<std::u16string_view> caller :
                     {std::optional<std::u16string_view>(kOwnerHome),
                      std::optional<std::u16string_view>(u"5559990000"),
                      std::optional<std::u16string_view>()}) {
                    auto rung = platform::tapi::RingIncomingCall(caller);
                    ASSERT_TRUE(rung) << rung.error();
                    calls.push_back(rung->id);
                }
            })
            .Wait(1)  // the lock screen's loop hands the calls to the screening
            .Do([&calls, &c] {
                ASSERT_EQ(calls.size(), 3u);
                EXPECT_EQ(platform::phone::FindCall(calls[0])->outcome, c.owner) << "owner";
                EXPECT_EQ(platform::phone::FindCall(calls[1])->outcome, c.other) << "other";
                EXPECT_EQ(platform::phone::FindCall(calls[2])->outcome, c.withheld) << "withheld";
            });
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
        // Once unlocked, nothing screens calls any more.
        auto after = platform::tapi::RingIncomingCall(u"5559990000");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->offered_to, 0);
    }
}

// Business and direct slots are filled by hand before the lock. COData "A" then has the lookup
// fill the assistant slot. The first three callers each match one slot and are accepted.
// 555010400, the assistant number minus its last digit, is dropped, so a caller must equal a whole
// stored number.
TEST_F(PhoneLine, EveryOwnerNumberSlotIsLetThrough) {
    AddContact(OwnerContact());
    ASSERT_EQ(WriteSettingNumber(settings::whRemote, 1), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingNumber(settings::whoRemote, 1), ERROR_SUCCESS);
    // Earlier lookups filled other slots; they all still count as the owner.
    lstrcpynW(OwnerNumbers[kSlotBusiness], u"5550103000", kOwnerNumberChars + 1);
    lstrcpynW(OwnerNumbers[kSlotDirect], u"15550105000", kOwnerNumberChars + 1);
    ASSERT_EQ(WriteSettingText(settings::COData, u"A"), ERROR_SUCCESS);
    RequestLockRecord(kReasonRemoteLock);
    std::vector<std::int64_t> calls;
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Do([&calls] {
            EXPECT_EQ(std::u16string(OwnerNumbers[kSlotAssistant]), u"5550104000");
            for (LPCWSTR caller : {u"5550104000", u"5550103000", u"15550105000", u"555010400"}) {
                calls.push_back(platform::tapi::RingIncomingCall(caller)->id);
            }
        })
        .Wait(1)
        .Do([&calls] {
            const CallOutcome expected[] = {CallOutcome::kAccepted, CallOutcome::kAccepted,
                                            CallOutcome::kAccepted, CallOutcome::kDropped};
            for (std::size_t i = 0; i < calls.size(); ++i) {
                EXPECT_EQ(platform::phone::FindCall(calls[i])->outcome, expected[i]) << i;
            }
        });
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
}

// The tags H1, H2, W1, W2 and A pick a contact field. Any other COData is taken as a typed number
// for the direct slot, with its formatting stripped. A contact's "+" survives cleaning, while a
// typed one does not.
TEST_F(PhoneLine, OwnerNumberLookupTable) {
    AddContact(Stranger());
    AddContact(OwnerContact());
    struct Case {
        LPCWSTR coData;
        OwnerNumberSlot slot;
        LPCWSTR number;
    } const cases[] = {
        {u"H1", kSlotHome, u"5550102000"},
        {u"H2", kSlotHome2, u"5550102001"},
        {u"W1", kSlotBusiness, u"+15550103000"},  // a contact's "+" stays
        {u"W2", kSlotBusiness2, u"5550103001"},
        {u"A", kSlotAssistant, u"5550104000"},
        {u"(555) 123-4567", kSlotDirect, u"5551234567"},
        {u"+1 555-0100", kSlotDirect, u"15550100"},  // a typed one loses it
        {u"h1", kSlotDirect, u"h1"},                 // tags are exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.coData));
        ASSERT_EQ(WriteSettingText(settings::COData, c.coData), ERROR_SUCCESS);
        // Stamping every slot "untouched" lets the check below prove the lookup wrote only the
        // row's own slot.
        for (auto& slot : OwnerNumbers) {
            lstrcpynW(slot, u"untouched", kOwnerNumberChars + 1);
        }
        const std::size_t log = CallLogSize();
        EXPECT_TRUE(LookUpOwnerNumber());
        for (int slot = 0; slot < kOwnerNumberSlots; ++slot) {
            EXPECT_EQ(std::u16string(OwnerNumbers[slot]), slot == c.slot ? c.number : u"untouched")
                << "slot " << slot;
        }
        EXPECT_TRUE(DialledSince(log).empty());  // looking up dials nothing
        // The lookup must leave ContactsApp null after every row.
        EXPECT_EQ(ContactsApp, nullptr);
    }
}

// The lock screen comes up with the typed number already cleaned into the direct slot. The
// call-owner button dials that number once, the lock screen returns, and DialAfterLookup is 0 at
// the end.
TEST_F(PhoneLine, CallOwnerDialsTheNumberFoundThroughTheSecondAddress) {
    AddContact(Stranger());
    AddContact(OwnerContact());  // OwnerEmail is its second address
    ASSERT_EQ(WriteSettingText(settings::COData, u"(555) 123-4567"), ERROR_SUCCESS);
    const std::size_t log = CallLogSize();
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Do([] { EXPECT_EQ(std::u16string(OwnerNumbers[kSlotDirect]), u"5551234567"); })
        .Click(IDC_CALL_OWNER)
        .ExpectDialog(IDD_LOCK_SCREEN);
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_EQ(DialledSince(log), std::vector<std::u16string>{u"5551234567"});
    EXPECT_EQ(DialAfterLookup, 0u);
}

// With only the stranger stored, the lookup fails and leaves the direct slot as it was. CallOwner
// then dials COData exactly as written, brackets and blanks included.
TEST_F(PhoneLine, WithoutAMatchingContactCallOwnerDialsCODataAsItStands) {
    AddContact(Stranger());
    ASSERT_EQ(WriteSettingText(settings::COData, u"(555) 123-4567"), ERROR_SUCCESS);
    lstrcpynW(OwnerNumbers[kSlotDirect], u"untouched", kOwnerNumberChars + 1);
    EXPECT_FALSE(LookUpOwnerNumber());
    EXPECT_EQ(std::u16string(OwnerNumbers[kSlotDirect]), u"untouched");
    const std::size_t log = CallLogSize();
    CallOwner();
    EXPECT_EQ(DialledSince(log), std::vector<std::u16string>{u"(555) 123-4567"});
    EXPECT_EQ(DialAfterLookup, 0u);
}

// The first contact matches through email3 and carries its own home number. CallOwner dials the
// home number of each owner-address contact in the order they were added, and the home slot keeps
// the last one.
TEST_F(PhoneLine, EveryMatchingContactIsTakenInTurn) {
    Contact first = OwnerContact();
    first.email2.clear();
    first.email3 = kOwnerEmail;
    first.home = u"555 000 0001";
    AddContact(first);
    AddContact(Stranger());
    AddContact(OwnerContact());
    ASSERT_EQ(WriteSettingText(settings::COData, u"H1"), ERROR_SUCCESS);
    const std::size_t log = CallLogSize();
    CallOwner();
    EXPECT_EQ(DialledSince(log), (std::vector<std::u16string>{u"5550000001", u"5550102000"}));
    EXPECT_EQ(std::u16string(OwnerNumbers[kSlotHome]), u"5550102000");  // the last one
}

// Neither the contact nor OwnerEmail has an address, yet the empty address matches nobody. The
// lookup fails and the home slot stays empty.
TEST_F(PhoneLine, AnEmptyOwnerEmailNamesNobody) {
    Contact bare;
    bare.first_name = u"No";
    bare.last_name = u"Address";
    bare.home = u"5550000000";
    AddContact(bare);
    ASSERT_EQ(WriteSettingText(settings::OwnerEmail, u""), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::COData, u"H1"), ERROR_SUCCESS);
    EXPECT_FALSE(LookUpOwnerNumber());
    EXPECT_EQ(std::u16string(OwnerNumbers[kSlotHome]), u"");
}

// The home slot starts with a valid number. After CallOwner, the cleaned number, too long for the
// slot, is dialled in full. The slot is then emptied rather than keeping a cut copy or the older
// number.
TEST_F(PhoneLine, ANumberTooLongForItsSlotIsDialledWholeButNotKept) {
    Contact owner = OwnerContact();
    owner.home = u"+44 (20) 7946-0000-1234";  // 18 characters once cleaned
    AddContact(owner);
    ASSERT_EQ(WriteSettingText(settings::COData, u"H1"), ERROR_SUCCESS);
    lstrcpynW(OwnerNumbers[kSlotHome], u"5550102000", kOwnerNumberChars + 1);
    const std::size_t log = CallLogSize();
    CallOwner();
    EXPECT_EQ(DialledSince(log), std::vector<std::u16string>{u"+4420794600001234"});
    EXPECT_EQ(std::u16string(OwnerNumbers[kSlotHome]), u"");
}

TEST_F(PhoneLine, NoContactsStoreMeansNoMatch) {
    // A thread already in the other COM model cannot use the store: the lookup finds nothing.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    AddContact(OwnerContact());
    ASSERT_EQ(WriteSettingText(settings::COData, u"H1"), ERROR_SUCCESS);
    EXPECT_FALSE(LookUpOwnerNumber());
    EXPECT_EQ(std::u16string(OwnerNumbers[kSlotHome]), u"");
    // Balances the CoInitializeEx that returned S_OK above.
    CoUninitialize();
}

}  // namespace
}  // namespace lap_test
