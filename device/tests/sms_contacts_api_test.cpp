// The SMS centre's and the contacts' API parts that need no running device: the requests as the
// page sends them, and what they do to the device's stores.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "contacts_api.h"
#include "platform/host/sms.h"
#include "platform/host/strings.h"
#include "sms_centre.h"
#include "temp_root.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;
using platform::contacts::Contact;

TEST(SmsCentre, ReceiveRequests) {
    // The text limit is the provider's data size counted in UTF-16 units: this length is accepted,
    // and one more character is refused with the "longer than" message.
    const std::string longest(SMS_MAX_MESSAGE_DATA / sizeof(WCHAR), 'x');
    // One slot of the address buffer is left over, so this is the longest sender accepted; adding
    // one digit gives the "longer than 255" refusal.
    const std::string longest_sender(SMS_MAX_ADDRESS_LENGTH - 1, '1');
    struct Case {
        std::string body;
        const char* error;  // part of the refusal; null when accepted
    };
    const Case cases[] = {
        {R"({"from":"+15551234","text":"TarvelSecurityForTreo LOCK secret1"})", nullptr},
        {R"({"from":"+1","text":""})", nullptr},
        {Json{{"from", longest_sender}, {"text", longest}}.dump(), nullptr},
        {Json{{"from", longest_sender + "1"}, {"text", "x"}}.dump(), "longer than 255"},
        {Json{{"from", "+1"}, {"text", longest + "x"}}.dump(), "longer than 17850"},
        {R"({"text":"hi"})", "missing \"from\""},
        {R"({"from":"+1"})", "missing \"text\""},
        {R"({"from":"","text":"hi"})", "needs a sender"},
        {R"({"from":5,"text":"hi"})", "\"from\" must be a string"},
        {R"({"from":"+1","text":null})", "\"text\" must be a string"},
        {R"({"from":"+1","text":"a\u0000b"})", "zero character"},
        {R"({"from":"+1","text":"hi","to":"+2"})", "unknown field \"to\""},
        {R"(["+1","hi"])", "JSON object"},
        {R"({"from":"+1","text":"hi")", "JSON object"},
        {"", "JSON object"},
    };
    for (const Case& c : cases) {
        // Only the first 80 characters are traced, since the limit cases carry bodies of thousands
        // of characters.
        SCOPED_TRACE(c.body.substr(0, 80));
        const auto parsed = ParseIncomingSms(c.body);
        if (c.error == nullptr) {
            EXPECT_TRUE(parsed.has_value()) << parsed.error();
        } else {
            // The refusal must exist before error() is read, so this assert stops the case instead
            // of reading an error from a value.
            ASSERT_FALSE(parsed.has_value());
            EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
        }
    }
    // A space in the sender, non-ASCII letters and a newline all survive the conversion from UTF-8
    // into the UTF-16 fields unchanged.
    const auto good = ParseIncomingSms(R"({"from":"+4930 12","text":"Grüße\nzwei Zeilen"})");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->from, u"+4930 12");
    EXPECT_EQ(good->text, u"Grüße\nzwei Zeilen");
}

TEST(SmsCentre, UnclaimedMessagesGoToTheInboxInOrder) {
    // Each test gets its own empty store. An inbox that was never written lists as an empty array,
    // not an error.
    platform::testing::TempRoot root;
    auto empty = InboxListJson();
    ASSERT_TRUE(empty.has_value()) << empty.error();
    EXPECT_EQ((*empty)["messages"], Json::array());

    for (const char16_t* text : {u"first", u"second line\nand more"}) {
        // No rule client is loaded here, so nothing claims the message. The answer's claimed_by
        // and client stay null, and the message is stored with a positive inbox id.
        auto answer = ReceiveSms({u"+15551234", text});
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_TRUE((*answer)["claimed_by"].is_null());
        EXPECT_TRUE((*answer)["client"].is_null());
        EXPECT_GT((*answer)["inbox_id"].get<std::int64_t>(), 0);
    }
    auto inbox = InboxListJson();
    ASSERT_TRUE(inbox.has_value()) << inbox.error();
    const Json& messages = (*inbox)["messages"];
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["from"], "+15551234");
    EXPECT_EQ(messages[0]["text"], "first");
    EXPECT_EQ(messages[1]["text"], "second line\nand more");
    // Ids grow with arrival, so listing order and id order agree.
    EXPECT_LT(messages[0]["id"].get<std::int64_t>(), messages[1]["id"].get<std::int64_t>());
}

TEST(SmsCentre, OutboxShowsEveryParameterOfASend) {
    platform::testing::TempRoot root;
    SMS_HANDLE handle = nullptr;
    ASSERT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle, nullptr), S_OK);
    const std::u16string text = u"Locked.\r\nAXN: LOCK";
    SMS_ADDRESS destination{SMSAT_INTERNATIONAL, u"+15551234"};
    SMS_ADDRESS centre{SMSAT_NATIONAL, u"0800"};
    // The SYSTEMTIME fields run year, month, weekday, day, hour, minute, second, millisecond. The
    // weekday is ignored in the validity string expected below.
    const SYSTEMTIME validity{2030, 2, 0, 1, 12, 30, 5, 0};
    TEXT_PROVIDER_SPECIFIC_DATA provider{};
    provider.dwMessageOptions = PS_MESSAGE_OPTION_STATUSREPORT;
    provider.psMessageClass = PS_MESSAGE_CLASSUNSPECIFIED;
    provider.psReplaceOption = PSRO_REPLACE_TYPE3;
    // The two header bytes come back as lowercase hex, 0x0A then 0xF1 giving "0af1".
    provider.dwHeaderDataSize = 2;
    provider.pbHeaderData[0] = 0x0A;
    provider.pbHeaderData[1] = 0xF1;
    SMS_MESSAGE_ID id = 0;
    ASSERT_EQ(SmsSendMessage(handle, &centre, &destination, &validity,
                             reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size() * sizeof(WCHAR)),
                             reinterpret_cast<const BYTE*>(&provider), sizeof provider, SMSDE_UCS2,
                             SMS_OPTION_DELIVERY_NO_RETRY, &id),
              S_OK);
    // This second send passes no service centre, no validity and no text, and a zeroed provider
    // block, to show how each absent value is listed.
    SMS_ADDRESS plain{SMSAT_UNKNOWN, u"5550000"};
    provider = {};
    ASSERT_EQ(SmsSendMessage(handle, nullptr, &plain, nullptr, nullptr, 0,
                             reinterpret_cast<const BYTE*>(&provider), sizeof provider,
                             SMSDE_OPTIMAL, 0, &id),
              S_OK);
    SmsClose(handle);

    // Messages are listed in send order, so index 0 is the fully specified send.
    auto outbox = OutboxListJson();
    ASSERT_TRUE(outbox.has_value()) << outbox.error();
    const Json& messages = (*outbox)["messages"];
    ASSERT_EQ(messages.size(), 2u);
    const Json& full = messages[0];
    EXPECT_EQ(full["to"], "+15551234");
    EXPECT_EQ(full["address_type"], "international");
    EXPECT_EQ(full["text"], "Locked.\r\nAXN: LOCK");
    // The byte count is the UTF-16 size: each of the text's code units takes 2 bytes.
    EXPECT_EQ(full["data_bytes"], text.size() * 2);
    EXPECT_EQ(full["protocol"], "Microsoft Text SMS Protocol");
    EXPECT_EQ(full["encoding"], "ucs2");
    // SMS_OPTION_DELIVERY_NO_RETRY is listed as options 0x00000001, and the status-report flag as
    // message options 0x00000002.
    EXPECT_EQ(full["options"], "0x00000001");
    EXPECT_EQ(full["message_options"], "0x00000002");
    EXPECT_EQ(full["message_class"], "unspecified");
    EXPECT_EQ(full["replace_option"], "type3");
    EXPECT_EQ(full["header"], "0af1");
    EXPECT_EQ(full["service_centre"], "0800");
    EXPECT_EQ(full["service_centre_type"], "national");
    EXPECT_EQ(full["validity"], "2030-02-01T12:30:05");

    const Json& plain_json = messages[1];
    EXPECT_EQ(plain_json["to"], "5550000");
    EXPECT_EQ(plain_json["address_type"], "unknown");
    EXPECT_EQ(plain_json["text"], "");
    // A zeroed class has no name and is listed by its number, unlike PS_MESSAGE_CLASSUNSPECIFIED
    // above.
    EXPECT_EQ(plain_json["message_class"], "0");
    EXPECT_EQ(plain_json["replace_option"], "none");
    EXPECT_EQ(plain_json["header"], "");
    EXPECT_TRUE(plain_json["service_centre"].is_null());
    // With no service centre, the centre is null and its type key is left out entirely.
    EXPECT_FALSE(plain_json.contains("service_centre_type"));
    EXPECT_TRUE(plain_json["validity"].is_null());
}

// Gives every field from Fields() a value naming that field, and a fixed oid. This shows which
// fields an apply changed and whether a refusal left all of them alone.
Contact Sentinel() {
    Contact contact;
    contact.oid = 77;
    for (const auto& field : platform::contacts::Fields()) {
        // Fields() supplies member pointers, so this loop reaches every listed field without
        // naming them.
        contact.*field.member = u"sentinel " + platform::Utf8ToUtf16(field.name);
    }
    return contact;
}

TEST(ContactsApi, FieldsFromJson) {
    struct Case {
        Json fields;
        const char* error;  // part of the refusal; null when applied
        std::u16string first;
        std::u16string last;
    };
    const Case cases[] = {
        {{{"name", "Ann Owner"}}, nullptr, u"Ann", u"Owner"},
        {{{"name", "  Mary Ann   Smith "}}, nullptr, u"Mary Ann", u"Smith"},
        {{{"name", "Cher"}}, nullptr, u"Cher", u""},
        {{{"name", ""}}, nullptr, u"", u""},
        // An explicit first or last name wins over the split.
        {{{"name", "Ann Owner"}, {"last_name", "Other"}}, nullptr, u"Ann", u"Other"},
        {{{"id", 5}, {"email1", "x@y"}}, nullptr, u"sentinel first_name", u"sentinel last_name"},
        {{{"nickname", "A"}}, "unknown contact field \"nickname\"", u"", u""},
        {{{"email1", 5}}, "\"email1\" must be a string", u"", u""},
        {{{"name", nullptr}}, "\"name\" must be a string", u"", u""},
        {{{"home", std::string(kLongestContactField + 1, '5')}}, "longer than 256", u"", u""},
        {{{"assistant", std::string("a\0b", 3)}}, "zero character", u"", u""},
        {Json::array(), "JSON object", u"", u""},
    };
    // In every case the contact starts as the sentinel. Whatever is not overwritten keeps its
    // sentinel value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        Contact contact = Sentinel();
        const auto applied = ApplyContactFields(c.fields, contact);
        if (c.error != nullptr) {
            ASSERT_FALSE(applied.has_value());
            EXPECT_NE(applied.error().find(c.error), std::string::npos) << applied.error();
            // Comparing the JSON forms shows that a refused apply writes no field at all, even
            // fields that come before the bad one.
            EXPECT_EQ(ContactJson(contact), ContactJson(Sentinel()));
            continue;
        }
        ASSERT_TRUE(applied.has_value()) << applied.error();
        EXPECT_EQ(contact.first_name, c.first);
        EXPECT_EQ(contact.last_name, c.last);
        // An "id" field is accepted but never changes oid.
        EXPECT_EQ(contact.oid, 77);
        EXPECT_EQ(contact.business, u"sentinel business");
    }
    Contact at_limit;
    // Exactly kLongestContactField characters are accepted; one more is refused, as in the case
    // list.
    ASSERT_TRUE(ApplyContactFields({{"home", std::string(kLongestContactField, '5')}}, at_limit));
    EXPECT_EQ(at_limit.home.size(), kLongestContactField);
}

TEST(ContactsApi, AddEditRemove) {
    // A fresh store, so the one added contact is the only one listed.
    platform::testing::TempRoot root;
    auto added =
        AddContact({{"name", "Ann Owner"}, {"email1", "ann@example.com"}, {"home", "555"}});
    ASSERT_TRUE(added.has_value()) << added.error().message;
    const std::int64_t id = (*added)["id"].get<std::int64_t>();
    EXPECT_EQ((*added)["name"], "Ann Owner");

    // Refused additions and edits change nothing.
    for (const Json& fields : {Json{{"email1", "nobody@example.com"}}, Json{{"name", "   "}},
                               Json{{"name", "Bob"}, {"fax", "1"}}, Json()}) {
        // Each refusal is a 400: no name, a name of only spaces, an unknown field alongside a good
        // name, and a null body.
        SCOPED_TRACE(fields.dump());
        const auto add = AddContact(fields);
        ASSERT_FALSE(add.has_value());
        EXPECT_EQ(add.error().status, 400);
    }
    // An edit may not empty the name, although ApplyContactFields alone accepts an empty name.
    for (const Json& fields : {Json{{"name", ""}}, Json{{"home", "1"}, {"fax", "1"}}, Json()}) {
        SCOPED_TRACE(fields.dump());
        const auto edit = EditContact(id, fields);
        ASSERT_FALSE(edit.has_value());
        EXPECT_EQ(edit.error().status, 400);
    }
    auto list = ListContactsJson();
    ASSERT_TRUE(list.has_value());
    // The list still equals the first answer. This shows the refused edit with a valid "home"
    // beside an unknown "fax" changed nothing.
    ASSERT_EQ((*list)["contacts"].size(), 1u);
    EXPECT_EQ((*list)["contacts"][0], *added);

    // An edit changes only the fields it names.
    auto edited = EditContact(id, {{"business", "666"}, {"home", ""}});
    ASSERT_TRUE(edited.has_value()) << edited.error().message;
    EXPECT_EQ((*edited)["business"], "666");
    // An empty string clears a field rather than being skipped.
    EXPECT_EQ((*edited)["home"], "");
    EXPECT_EQ((*edited)["email1"], "ann@example.com");
    EXPECT_EQ((*GetContactJson(id)), *edited);

    // Only one contact exists, so this id was never given out, and get, edit and remove all answer
    // 404.
    const std::int64_t unknown = id + 100;
    for (const auto& answer :
         {GetContactJson(unknown), EditContact(unknown, {{"home", "1"}}), RemoveContact(unknown)}) {
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().status, 404);
    }
    auto removed = RemoveContact(id);
    ASSERT_TRUE(removed.has_value()) << removed.error().message;
    EXPECT_EQ((*removed)["removed"], id);
    EXPECT_EQ((*ListContactsJson())["contacts"], Json::array());
    // A second removal of the same id is a 404, not a success.
    EXPECT_EQ(RemoveContact(id).error().status, 404);
}

TEST(ContactsApi, Ids) {
    EXPECT_EQ(ParseContactId("12"), 12);
    // Only positive plain decimals are ids. Empty, zero, signed, trailing text, leading space,
    // fractions and values too large for the integer are all refused.
    for (const char* bad : {"", "0", "-3", "12a", " 12", "99999999999999999999", "1.5"}) {
        EXPECT_FALSE(ParseContactId(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace handheld::daemon
