// The SMS centre's, the telephone switch's and the contacts' request readers on any input, as a
// raw body and as each field's text: whatever they accept holds what the Inbox, the line and the
// contacts store rely on, and a refused change leaves the contact as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "contacts_api.h"
#include "platform/host/sms.h"
#include "platform/host/strings.h"
#include "sms_centre.h"
#include "telephone_switch.h"

namespace {

using namespace handheld::daemon;
using Json = nlohmann::json;
using platform::contacts::Contact;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void Incoming(std::string_view body) {
    if (auto message = ParseIncomingSms(body)) {
        Check(!message->from.empty() && message->from.size() < SMS_MAX_ADDRESS_LENGTH);
        Check(message->text.size() * sizeof(WCHAR) <= SMS_MAX_MESSAGE_DATA);
        Check(message->from.find(u'\0') == std::u16string::npos);
        Check(message->text.find(u'\0') == std::u16string::npos);
    }
}

void Call(std::string_view body) {
    if (auto caller = ParseIncomingCall(body); caller && *caller) {
        Check(platform::phone::CheckNumber(**caller).has_value());
        Check((*caller)->find_first_not_of(u' ') != std::u16string::npos);
    }
}

void Fields(const Json& fields) {
    Contact contact;
    contact.oid = 9;
    contact.home = u"kept";
    const Json before = ContactJson(contact);
    if (ApplyContactFields(fields, contact)) {
        Check(contact.oid == 9);
        for (const auto& field : platform::contacts::Fields()) {
            const std::u16string& text = contact.*field.member;
            Check(text.size() <= kLongestContactField);
            Check(text.find(u'\0') == std::u16string::npos);
        }
    } else {
        Check(ContactJson(contact) == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Incoming(text);
    Call(text);
    (void)ParseContactId(text);
    const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded()) {
        Fields(parsed);
    }
    const std::string value = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
    Incoming(Json{{"from", value}, {"text", value}}.dump());
    Incoming(Json{{"from", "+1"}, {"text", value}}.dump());
    Call(Json{{"number", value}}.dump());
    for (const char* field : {"name", "first_name", "email1", "assistant", "id"}) {
        Fields(Json{{field, value}});
    }
    return 0;
}
