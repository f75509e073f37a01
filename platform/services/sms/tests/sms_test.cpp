/*
 * Tests the SMS API end to end by sending through SmsOpen, SmsSendMessage and SmsClose, then
 * reading the stored rows back with Outbox. Each fixture test gets its own TempRoot, so sms.db
 * starts absent, and a handle opened in SetUp. TearDown clears injected faults before closing that
 * handle. Output arguments start as sentinel values, so a refused call can be shown to leave them
 * untouched. Refusals are checked both by their HRESULT and by the outbox staying empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/host/clock_seam.h"
#include "platform/host/sms.h"
#include "temp_root.h"

namespace {

using platform::sms::Outbox;

// Sentinels that no successful call would write. Tests compare against them to prove an output was
// left alone.
SMS_HANDLE const kSentinelHandle = reinterpret_cast<SMS_HANDLE>(UINT_PTR{0xdeadbeef});
constexpr SMS_MESSAGE_ID kSentinelId = 0xa5a5a5a5;

// The 0xcc fill keeps every byte after the terminator non-zero, so reading past it would show up.
// The text must be shorter than SMS_MAX_ADDRESS_LENGTH to leave room for the terminator.
SMS_ADDRESS Address(SMS_ADDRESS_TYPE type, std::u16string_view text) {
    SMS_ADDRESS address;
    std::memset(&address, 0xcc, sizeof address);
    address.smsatAddressType = type;
    std::memcpy(address.ptsAddress, text.data(), text.size() * sizeof(WCHAR));
    address.ptsAddress[text.size()] = 0;
    return address;
}

// What the suite's acknowledgements send: class 1, no status report, no replacement, no header.
TEXT_PROVIDER_SPECIFIC_DATA AckProviderData() {
    TEXT_PROVIDER_SPECIFIC_DATA data;
    // Zeroing the whole structure sets dwHeaderDataSize to 0 and clears the fields a short
    // structure leaves out.
    std::memset(&data, 0, sizeof data);
    data.dwMessageOptions = PS_MESSAGE_OPTION_NONE;
    data.psMessageClass = PS_MESSAGE_CLASS1;
    data.psReplaceOption = PSRO_NONE;
    return data;
}

// Uses EXPECT rather than ASSERT so the helper can return 0 after recording a read failure;
// callers then also fail on the count.
std::size_t OutboxSize() {
    auto outbox = Outbox();
    EXPECT_TRUE(outbox.has_value()) << outbox.error();
    return outbox ? outbox->size() : 0;
}

class Sms : public ::testing::Test {
  protected:
    // root_ is constructed with the fixture before SetUp runs, so the handle and any outbox writes
    // go to this test's own root.
    void SetUp() override {
        ASSERT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle_, nullptr), S_OK);
    }
    // Faults are cleared before closing; otherwise a close fault set by a test would fail this
    // final close.
    void TearDown() override {
        platform::sms::SetFaults({});
        EXPECT_EQ(SmsClose(handle_), S_OK);
    }
    platform::testing::TempRoot root_;
    SMS_HANDLE handle_ = nullptr;
};

// Each case changes one argument of a valid open. Success must produce a fresh handle and a null
// event; failure must leave both outputs at their sentinels.
TEST_F(Sms, OpenAcceptsOnlyTheTextProviderForSending) {
    struct Case {
        LPCWSTR protocol;
        DWORD modes;
        bool with_handle;
        HRESULT result;
    } const cases[] = {
        {SMS_MSGTYPE_TEXT, SMS_MODE_SEND, true, S_OK},
        {u"Microsoft Text SMS Protocol", SMS_MODE_SEND, true, S_OK},
        {u"microsoft text sms protocol", SMS_MODE_SEND, true, SMS_E_INVALIDPROTOCOL},
        {u"Microsoft WDP SMS Protocol", SMS_MODE_SEND, true, SMS_E_INVALIDPROTOCOL},
        {u"", SMS_MODE_SEND, true, SMS_E_INVALIDPROTOCOL},
        {nullptr, SMS_MODE_SEND, true, E_INVALIDARG},
        {SMS_MSGTYPE_TEXT, SMS_MODE_RECEIVE, true, E_NOTIMPL},
        {SMS_MSGTYPE_TEXT, SMS_MODE_SEND | SMS_MODE_RECEIVE, true, E_NOTIMPL},
        {SMS_MSGTYPE_TEXT, 0, true, E_INVALIDARG},
        {SMS_MSGTYPE_TEXT, 4, true, E_INVALIDARG},
        {SMS_MSGTYPE_TEXT, SMS_MODE_SEND, false, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // Reports the case by its index in the table, since the cases have no names.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        SMS_HANDLE handle = kSentinelHandle;
        HANDLE event = INVALID_HANDLE_VALUE;
        EXPECT_EQ(SmsOpen(c.protocol, c.modes, c.with_handle ? &handle : nullptr, &event),
                  c.result);
        if (c.result == S_OK) {
            EXPECT_NE(handle, kSentinelHandle);
            EXPECT_NE(handle, nullptr);
            // Each open yields a new value, distinct from the handle the fixture already holds.
            EXPECT_NE(handle, handle_);
            EXPECT_EQ(event, nullptr);
            EXPECT_EQ(SmsClose(handle), S_OK);
            EXPECT_EQ(SmsClose(handle), E_INVALIDARG);  // closed once only
        } else {
            EXPECT_EQ(handle, kSentinelHandle);
            EXPECT_EQ(event, INVALID_HANDLE_VALUE);
        }
    }
    // Null and sentinel handles were never issued, so closing them is refused.
    EXPECT_EQ(SmsClose(nullptr), E_INVALIDARG);
    EXPECT_EQ(SmsClose(kSentinelHandle), E_INVALIDARG);
}

TEST_F(Sms, AcknowledgementIsKeptWithEveryParameter) {
    platform::clock::SetFakeTime(1172843100000);  // 2007-03-02 13:45 UTC
    // The text's content is arbitrary; the test only checks that it is stored and read back
    // unchanged.
    const std::u16string text =
        u"[DADUVARE]\nAXN=LOCK\nWID=ab12\nTEL=5551234\nEML=\n"
        u"ONT=030220070145\nTYP=User\nREM=";
    const SMS_ADDRESS to = Address(SMSAT_INTERNATIONAL, u"+15551230000");
    const TEXT_PROVIDER_SPECIFIC_DATA provider = AckProviderData();
    SMS_MESSAGE_ID id = kSentinelId;
    ASSERT_EQ(
        SmsSendMessage(handle_, nullptr, &to, nullptr, reinterpret_cast<const BYTE*>(text.data()),
                       static_cast<DWORD>(text.size() * sizeof(WCHAR)),
                       reinterpret_cast<const BYTE*>(&provider), sizeof provider, SMSDE_OPTIMAL,
                       SMS_OPTION_DELIVERY_NONE, &id),
        S_OK);
    // The fake time is cleared right after the send, so later reads and tests see the real clock.
    platform::clock::ClearFakeTime();
    EXPECT_NE(id, kSentinelId);

    auto outbox = Outbox();
    ASSERT_TRUE(outbox) << outbox.error();
    ASSERT_EQ(outbox->size(), 1u);
    const platform::sms::OutboxMessage& m = outbox->front();
    EXPECT_EQ(m.id, id);
    // The stored time is the device clock, which is the host time plus the device offset; it is
    // not the raw fake time.
    EXPECT_EQ(m.time_ms, 1172843100000 + platform::clock::DeviceOffsetMs());
    EXPECT_EQ(m.protocol, u"Microsoft Text SMS Protocol");
    EXPECT_EQ(m.address_type, SMSAT_INTERNATIONAL);
    EXPECT_EQ(m.address, u"+15551230000");
    EXPECT_TRUE(m.default_service_centre);
    EXPECT_FALSE(m.validity.has_value());
    EXPECT_EQ(m.text, text);
    // data holds the UTF-16 bytes, two per code unit, while text holds the units themselves.
    EXPECT_EQ(m.data.size(), text.size() * 2);
    EXPECT_EQ(m.encoding, SMSDE_OPTIMAL);
    EXPECT_EQ(m.options, SMS_OPTION_DELIVERY_NONE);
    EXPECT_EQ(m.message_options, PS_MESSAGE_OPTION_NONE);
    EXPECT_EQ(m.message_class, PS_MESSAGE_CLASS1);
    EXPECT_EQ(m.replace_option, PSRO_NONE);
    EXPECT_TRUE(m.header.empty());
}

// Covers the optional paths the acknowledgement leaves out: an explicit service centre, a
// validity, a header and non-default options.
TEST_F(Sms, OtherParametersAreKeptToo) {
    const std::u16string text = u"hi";
    const SMS_ADDRESS to = Address(SMSAT_NATIONAL, u"0551234");
    const SMS_ADDRESS centre = Address(SMSAT_INTERNATIONAL, u"+4479000000");
    const SYSTEMTIME validity{2007, 3, 5, 2, 14, 0, 0, 0};
    TEXT_PROVIDER_SPECIFIC_DATA provider = AckProviderData();
    provider.dwMessageOptions = PS_MESSAGE_OPTION_STATUSREPORT;
    provider.psMessageClass = PS_MESSAGE_CLASS2;
    provider.psReplaceOption = PSRO_REPLACE_TYPE3;
    provider.dwHeaderDataSize = 3;
    provider.pbHeaderData[0] = 5;
    provider.pbHeaderData[1] = 0;
    provider.pbHeaderData[2] = 3;
    SMS_MESSAGE_ID first = 0, second = 0;
    // The same message is sent twice to show that ids differ and that rows come back in sending
    // order.
    for (SMS_MESSAGE_ID* id : {&first, &second}) {
        ASSERT_EQ(SmsSendMessage(handle_, &centre, &to, &validity,
                                 reinterpret_cast<const BYTE*>(text.data()), 4,
                                 reinterpret_cast<const BYTE*>(&provider), sizeof provider,
                                 SMSDE_UCS2, SMS_OPTION_DELIVERY_NO_RETRY, id),
                  S_OK);
    }
    EXPECT_NE(first, second);
    auto outbox = Outbox();
    ASSERT_TRUE(outbox) << outbox.error();
    ASSERT_EQ(outbox->size(), 2u);
    // Index 1 is the second send, because Outbox orders rows by id.
    const platform::sms::OutboxMessage& m = (*outbox)[1];
    EXPECT_EQ(m.id, second);
    EXPECT_EQ(m.address_type, SMSAT_NATIONAL);
    EXPECT_EQ(m.address, u"0551234");
    EXPECT_FALSE(m.default_service_centre);
    EXPECT_EQ(m.service_centre_type, SMSAT_INTERNATIONAL);
    EXPECT_EQ(m.service_centre, u"+4479000000");
    ASSERT_TRUE(m.validity.has_value());
    // The whole SYSTEMTIME is compared byte for byte, since validity is stored and restored as raw
    // bytes.
    EXPECT_EQ(std::memcmp(&*m.validity, &validity, sizeof validity), 0);
    EXPECT_EQ(m.text, u"hi");
    EXPECT_EQ(m.encoding, SMSDE_UCS2);
    EXPECT_EQ(m.options, SMS_OPTION_DELIVERY_NO_RETRY);
    EXPECT_EQ(m.message_options, PS_MESSAGE_OPTION_STATUSREPORT);
    EXPECT_EQ(m.message_class, PS_MESSAGE_CLASS2);
    EXPECT_EQ(m.replace_option, PSRO_REPLACE_TYPE3);
    EXPECT_EQ(m.header, (std::vector<BYTE>{5, 0, 3}));
}

TEST_F(Sms, RefusedMessagesLeaveTheOutboxAndTheIdAlone) {
    const std::u16string text = u"x";
    struct Send {
        SMS_HANDLE handle;
        SMS_ADDRESS to;
        bool with_to;
        const SMS_ADDRESS* centre;
        const BYTE* data;
        DWORD data_size;
        TEXT_PROVIDER_SPECIFIC_DATA provider;
        bool with_provider;
        DWORD provider_size;
        SMS_DATA_ENCODING encoding;
        DWORD options;
    };
    // Builds a send that succeeds. Each case below changes just one field, so the expected result
    // can come only from that change.
    const auto valid = [&] {
        return Send{handle_,
                    Address(SMSAT_INTERNATIONAL, u"+15551230000"),
                    true,
                    nullptr,
                    reinterpret_cast<const BYTE*>(text.data()),
                    2,
                    AckProviderData(),
                    true,
                    sizeof(TEXT_PROVIDER_SPECIFIC_DATA),
                    SMSDE_OPTIMAL,
                    SMS_OPTION_DELIVERY_NONE};
    };
    // Static, so the pointer a case stores in Send stays valid after the lambda returns.
    static const SMS_ADDRESS kEmptyCentre = Address(SMSAT_INTERNATIONAL, u"");
    struct Case {
        const char* what;
        std::function<void(Send&)> change;
        HRESULT result;
    } const cases[] = {
        {"unknown handle", [](Send& s) { s.handle = kSentinelHandle; }, E_INVALIDARG},
        {"no destination", [](Send& s) { s.with_to = false; }, E_INVALIDARG},
        {"empty destination", [](Send& s) { s.to = Address(SMSAT_INTERNATIONAL, u""); },
         SMS_E_DESTINATION},
        {"unterminated destination",
         [](Send& s) { std::fill(std::begin(s.to.ptsAddress), std::end(s.to.ptsAddress), u'5'); },
         E_INVALIDARG},
        {"unknown address type",
         [](Send& s) { s.to.smsatAddressType = static_cast<SMS_ADDRESS_TYPE>(7); }, E_INVALIDARG},
        {"empty service centre", [](Send& s) { s.centre = &kEmptyCentre; }, E_INVALIDARG},
        {"odd byte count", [](Send& s) { s.data_size = 1; }, SMS_E_INVALIDDATA},
        {"bytes without data", [](Send& s) { s.data = nullptr; }, E_INVALIDARG},
        {"too much data", [](Send& s) { s.data_size = SMS_MAX_MESSAGE_DATA + 2; },
         SMS_E_TOOMUCHDATA},
        {"no provider data", [](Send& s) { s.with_provider = false; }, E_INVALIDARG},
        {"provider data too short", [](Send& s) { s.provider_size = 12; }, E_INVALIDARG},
        {"provider data too long",
         [](Send& s) { s.provider_size = sizeof(TEXT_PROVIDER_SPECIFIC_DATA) + 1; }, E_INVALIDARG},
        {"unknown class",
         [](Send& s) {
             // A message class above PS_MESSAGE_CLASSUNSPECIFIED is refused.
             s.provider.psMessageClass = static_cast<PROVIDER_SPECIFIC_MESSAGE_CLASS>(5);
         },
         E_INVALIDARG},
        {"unknown message option", [](Send& s) { s.provider.dwMessageOptions = 8; }, E_INVALIDARG},
        {"header too long", [](Send& s) { s.provider.dwHeaderDataSize = 141; }, E_INVALIDARG},
        {"unknown encoding", [](Send& s) { s.encoding = static_cast<SMS_DATA_ENCODING>(3); },
         E_INVALIDARG},
        {"unknown option", [](Send& s) { s.options = 2; }, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send s = valid();
        c.change(s);
        // Passing a sentinel id proves a refused send never writes *message_id.
        SMS_MESSAGE_ID id = kSentinelId;
        EXPECT_EQ(SmsSendMessage(
                      s.handle, s.centre, s.with_to ? &s.to : nullptr, nullptr, s.data, s.data_size,
                      s.with_provider ? reinterpret_cast<const BYTE*>(&s.provider) : nullptr,
                      s.provider_size, s.encoding, s.options, &id),
                  c.result);
        EXPECT_EQ(id, kSentinelId);
    }
    // None of the refused sends left a row, so every refusal happens before the database write.
    EXPECT_EQ(OutboxSize(), 0u);

    // The shorter structure of older callers (no EMS flag, no protocol id) is taken.
    Send s = valid();
    // A provider size of exactly the shared base is the smallest accepted. The missing fields are
    // then read as zero.
    EXPECT_EQ(SmsSendMessage(s.handle, nullptr, &s.to, nullptr, s.data, s.data_size,
                             reinterpret_cast<const BYTE*>(&s.provider),
                             offsetof(TEXT_PROVIDER_SPECIFIC_DATA, fMessageContainsEMSHeaders),
                             s.encoding, s.options, nullptr),
              S_OK);
    EXPECT_EQ(OutboxSize(), 1u);
}

TEST_F(Sms, FaultSeamFailsOpenAndClose) {
    // Designated initialisers set one fault and leave the others at their default, no-fault value.
    platform::sms::SetFaults({.open = SMS_E_RADIOUNAVAILABLE});
    SMS_HANDLE handle = kSentinelHandle;
    EXPECT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle, nullptr), SMS_E_RADIOUNAVAILABLE);
    EXPECT_EQ(handle, kSentinelHandle);

    // This call replaces the open fault, so only close fails from here on.
    platform::sms::SetFaults({.close = E_FAIL});
    EXPECT_EQ(SmsClose(handle_), E_FAIL);
    // The handle stays usable after a failed close.
    const SMS_ADDRESS to = Address(SMSAT_INTERNATIONAL, u"+1555");
    const TEXT_PROVIDER_SPECIFIC_DATA provider = AckProviderData();
    // An empty message with null data and zero size is accepted.
    EXPECT_EQ(SmsSendMessage(handle_, nullptr, &to, nullptr, nullptr, 0,
                             reinterpret_cast<const BYTE*>(&provider), sizeof provider,
                             SMSDE_OPTIMAL, 0, nullptr),
              S_OK);
    EXPECT_EQ(OutboxSize(), 1u);
}

// Not a fixture test, so it uses its own root and handle and checks that the outbox is empty
// before anything is sent.
TEST(SmsOutbox, SurvivesAndIsEmptyOnAFreshDevice) {
    platform::testing::TempRoot root;
    // Reading an absent outbox succeeds with no rows, because Open creates the table from the
    // schema.
    EXPECT_EQ(OutboxSize(), 0u);
    SMS_HANDLE handle = nullptr;
    ASSERT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle, nullptr), S_OK);
    const SMS_ADDRESS to = Address(SMSAT_INTERNATIONAL, u"+1555");
    const TEXT_PROVIDER_SPECIFIC_DATA provider = AckProviderData();
    // The last character lies outside the BMP, so it becomes a surrogate pair; the round trip must
    // keep both units.
    const std::u16string text = u"\u00e9t\u00e9 \U0001F600";
    ASSERT_EQ(SmsSendMessage(
                  handle, nullptr, &to, nullptr, reinterpret_cast<const BYTE*>(text.data()),
                  static_cast<DWORD>(text.size() * 2), reinterpret_cast<const BYTE*>(&provider),
                  sizeof provider, SMSDE_OPTIMAL, 0, nullptr),
              S_OK);
    EXPECT_EQ(SmsClose(handle), S_OK);
    // The database file appears directly under the root under the fixed name.
    EXPECT_TRUE(std::filesystem::exists(root.path() / "sms.db"));
    auto outbox = Outbox();
    ASSERT_TRUE(outbox) << outbox.error();
    ASSERT_EQ(outbox->size(), 1u);
    EXPECT_EQ(outbox->front().text, text);
}

TEST(SmsOutbox, UnreadableOutboxIsAnErrorNamingTheFile) {
    platform::testing::TempRoot root;
    // A directory in the file's place makes Open fail, turning Outbox into an error.
    std::filesystem::create_directories(root.path() / "sms.db");  // a folder where the file goes
    auto outbox = Outbox();
    ASSERT_FALSE(outbox);
    // The error text must mention the file, so a device log points at the right place.
    EXPECT_NE(outbox.error().find("sms.db"), std::string::npos) << outbox.error();
}

}  // namespace
