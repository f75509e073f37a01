/*
 * Translates between the daemon's JSON API and the platform's SMS layer in both directions.
 * ParseIncomingSms checks a request body's fields and lengths and yields an IncomingSms.
 * ReceiveSms hands that message to platform::inbox::DeliverIncoming while collecting the rule
 * clients' debug output, then reports either the client that claimed it (with its registered
 * module) or the inbox id it got. OutboxJson and InboxJson turn stored messages into JSON, using
 * the name helpers at the top for enum and flag fields, and the two list functions apply them to
 * the platform's stored lists. No state is kept between calls.
 */
#include "sms_centre.h"

#include <cstdio>
#include <string>
#include <vector>

#include "device_time.h"
#include "platform/host/debug.h"
#include "platform/host/device_log.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// A value outside the seven listed cases falls out of the switch to "?", so every address type
// still yields a string.
std::string_view AddressTypeName(SMS_ADDRESS_TYPE type) {
    switch (type) {
        case SMSAT_UNKNOWN:
            return "unknown";
        case SMSAT_INTERNATIONAL:
            return "international";
        case SMSAT_NATIONAL:
            return "national";
        case SMSAT_NETWORKSPECIFIC:
            return "network-specific";
        case SMSAT_SUBSCRIBER:
            return "subscriber";
        case SMSAT_ALPHANUMERIC:
            return "alphanumeric";
        case SMSAT_ABBREVIATED:
            return "abbreviated";
    }
    return "?";
}

// Likewise, any encoding other than the three listed gives "?".
std::string_view EncodingName(SMS_DATA_ENCODING encoding) {
    switch (encoding) {
        case SMSDE_OPTIMAL:
            return "optimal";
        case SMSDE_GSM:
            return "gsm";
        case SMSDE_UCS2:
            return "ucs2";
    }
    return "?";
}

// Only the unspecified class gets a name; every other class is printed as its numeric value, so a
// class whose value is 2 gives "2".
std::string MessageClassName(PROVIDER_SPECIFIC_MESSAGE_CLASS message_class) {
    if (message_class == PS_MESSAGE_CLASSUNSPECIFIED) {
        return "unspecified";
    }
    return std::to_string(static_cast<unsigned>(message_class));
}

// Values without a name keep their number behind "type", so option 5 becomes "type5".
std::string ReplaceOptionName(PROVIDER_SPECIFIC_REPLACE_OPTION option) {
    switch (option) {
        case PSRO_NONE:
            return "none";
        case PSRO_RETURN_CALL:
            return "return-call";
        case PSRO_DEPERSONALIZATION:
            return "depersonalization";
        default:
            return "type" + std::to_string(static_cast<unsigned>(option));
    }
}

// Two lowercase digits per byte, high nibble first, with no separators: {0x4F, 0x0A} gives "4f0a",
// and an empty header gives "".
std::string Hex(const std::vector<BYTE>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const BYTE byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// Always ten characters, zero-padded to eight hex digits: 0x1A gives "0x0000001A", which with its
// terminator fits the 16 bytes.
std::string Flags(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// A SYSTEMTIME as the sender filled it in (a validity is not necessarily a point in time).
std::string TimeFields(const SYSTEMTIME& time) {
    // Each field is a WORD, so at most five digits; six of them plus separators fit in 40 bytes.
    // Fields are printed without range checks, so a zeroed SYSTEMTIME gives "0000-00-00T00:00:00".
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", time.wYear, time.wMonth,
                  time.wDay, time.wHour, time.wMinute, time.wSecond);
    return text;
}

// The module registered for a rule client's class id (HKCR CLSID\{...}\InprocServer32).
std::optional<std::string> ClientModule(const std::u16string& clsid) {
    // The key's default value (the nullptr name below) holds the module path.
    const std::u16string path = u"CLSID\\" + clsid + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    WCHAR module[261] = {};  // a module path of the registry is at most 260 characters
    DWORD type = 0;
    // The array is zero-filled and the read may use only 260 characters, so the last WCHAR stays
    // zero and terminates a value stored without one.
    DWORD bytes = sizeof(module) - sizeof(WCHAR);  // room for a terminator it may lack
    const LONG read =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(module), &bytes);
    // The key is closed before the result is checked, so a failed read releases it too.
    RegCloseKey(key);
    // Only a plain REG_SZ counts; any other type, or a value too long for the buffer, gives
    // nullopt, and the answer's "client" then stays null.
    if (read != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt;
    }
    return platform::Utf16ToUtf8(module);
}

// Returns a copy of the field for the caller to read as a string; each error names the field, such
// as missing "from".
std::expected<Json, std::string> TextField(const Json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end()) {
        return std::unexpected(std::string("missing \"") + name + "\"");
    }
    if (!it->is_string()) {
        return std::unexpected(std::string("\"") + name + "\" must be a string");
    }
    return *it;
}

}  // namespace

std::expected<IncomingSms, std::string> ParseIncomingSms(std::string_view body) {
    // With exceptions off, malformed JSON becomes a discarded value instead of throwing, so this
    // one check covers both bad syntax and bodies that are not objects, such as an array.
    const Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        return std::unexpected("the body must be a JSON object");
    }
    // Extra keys are refused before the required ones are read, so
    // {"from":"1","text":"x","to":"2"} fails on "to".
    for (const auto& [key, value] : json.items()) {
        if (key != "from" && key != "text") {
            return std::unexpected("unknown field \"" + key + "\"");
        }
    }
    auto from = TextField(json, "from");
    if (!from) {
        return std::unexpected(from.error());
    }
    auto text = TextField(json, "text");
    if (!text) {
        return std::unexpected(text.error());
    }
    // The limits below count UTF-16 code units after conversion, so a character outside the Basic
    // Multilingual Plane counts twice.
    IncomingSms message{platform::Utf8ToUtf16(from->get<std::string>()),
                        platform::Utf8ToUtf16(text->get<std::string>())};
    // An empty string passes TextField, so an empty sender is caught here; an empty text is
    // accepted.
    if (message.from.empty()) {
        return std::unexpected("an incoming message needs a sender (\"from\")");
    }
    // The largest accepted sender is SMS_MAX_ADDRESS_LENGTH - 1 units, matching the number the
    // error message gives.
    if (message.from.size() >= SMS_MAX_ADDRESS_LENGTH) {
        return std::unexpected("the sender's address is longer than " +
                               std::to_string(SMS_MAX_ADDRESS_LENGTH - 1) + " characters");
    }
    // The text limit compares bytes, sizeof(WCHAR) per unit, so the longest accepted text is
    // SMS_MAX_MESSAGE_DATA / sizeof(WCHAR) units, rounded down, and one more unit is refused.
    if (message.text.size() * sizeof(WCHAR) > SMS_MAX_MESSAGE_DATA) {
        return std::unexpected("the message is longer than " +
                               std::to_string(SMS_MAX_MESSAGE_DATA / sizeof(WCHAR)) +
                               " characters");
    }
    if (message.from.find(u'\0') != std::u16string::npos ||
        message.text.find(u'\0') != std::u16string::npos) {
        return std::unexpected("an incoming message cannot hold a zero character");
    }
    return message;
}

std::expected<Json, std::string> ReceiveSms(const IncomingSms& message) {
    const std::string sender = platform::Utf16ToUtf8(message.from);
    // What the rule clients say while they look at the message (why one refused it, say) goes
    // back with the answer as well as to the device log.
    std::vector<std::string> said;
    // The lambda is called at once so the debug-output watch lives only while DeliverIncoming
    // runs; what the rule clients print during delivery is gathered, and the watch has ended
    // before the outcome is logged.
    auto delivery = [&] {
        const platform::ScopedDebugOutputWatch watch([&said](std::string_view line) {
            // A debug text ends its line itself ("\r\n"); the answer keeps the words.
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                // Strips any run of trailing CR and LF, so "refused\r\n" becomes "refused" and a
                // bare "\r\n" becomes an empty entry.
                line.remove_suffix(1);
            }
            said.emplace_back(line);
        });
        return platform::inbox::DeliverIncoming(message.from, message.text);
    }();
    // On failure the error is logged and returned unchanged; what the clients said is not part of
    // an error answer.
    if (!delivery) {
        platform::AppendDeviceLog("sms from " + sender + ": not delivered: " + delivery.error());
        return std::unexpected(delivery.error());
    }
    // The three keys start as null so every answer has them; exactly one of "claimed_by" and
    // "inbox_id" is filled below.
    Json answer{{"claimed_by", nullptr}, {"client", nullptr}, {"inbox_id", nullptr}};
    answer["skipped"] = delivery->skipped;
    answer["client_said"] = said;
    if (!delivery->claimed_by.empty()) {
        const std::string clsid = platform::Utf16ToUtf8(delivery->claimed_by);
        answer["claimed_by"] = clsid;
        // A missing registration does not fail the request: "client" stays null and the log line
        // leaves out the module.
        const auto module = ClientModule(delivery->claimed_by);
        if (module) {
            answer["client"] = *module;
        }
        platform::AppendDeviceLog("sms from " + sender + ": claimed by " + clsid +
                                  (module ? " (" + *module + ")" : std::string()));
    } else {
        answer["inbox_id"] = delivery->inbox_id;
        platform::AppendDeviceLog("sms from " + sender + ": to the inbox (message " +
                                  std::to_string(delivery->inbox_id) + ")");
    }
    return answer;
}

// "data_bytes" carries only the payload's length; the only raw bytes in the JSON are the header's,
// as hex.
Json OutboxJson(const platform::sms::OutboxMessage& message) {
    using platform::Utf16ToUtf8;
    Json json{{"id", message.id},
              {"time", FormatDeviceTime(message.time_ms)},
              {"time_ms", message.time_ms},
              {"to", Utf16ToUtf8(message.address)},
              {"address_type", AddressTypeName(message.address_type)},
              {"text", Utf16ToUtf8(message.text)},
              {"data_bytes", message.data.size()},
              {"protocol", Utf16ToUtf8(message.protocol)},
              {"encoding", EncodingName(message.encoding)},
              {"options", Flags(message.options)},
              {"message_options", Flags(message.message_options)},
              {"message_class", MessageClassName(message.message_class)},
              {"replace_option", ReplaceOptionName(message.replace_option)},
              {"header", Hex(message.header)}};
    // With the default service centre, "service_centre" is null and "service_centre_type" is left
    // out altogether, so readers must test for that key.
    if (message.default_service_centre) {
        json["service_centre"] = nullptr;
    } else {
        json["service_centre"] = Utf16ToUtf8(message.service_centre);
        json["service_centre_type"] = AddressTypeName(message.service_centre_type);
    }
    // A validity is the sender's SYSTEMTIME fields, not a device time, so it goes through
    // TimeFields rather than FormatDeviceTime.
    json["validity"] = message.validity ? Json(TimeFields(*message.validity)) : Json(nullptr);
    return json;
}

Json InboxJson(const platform::inbox::InboxMessage& message) {
    return Json{{"id", message.id},
                {"time", FormatDeviceTime(message.time_ms)},
                {"time_ms", message.time_ms},
                {"from", platform::Utf16ToUtf8(message.from)},
                {"text", platform::Utf16ToUtf8(message.text)}};
}

// A failed read of the stored outbox becomes the error; otherwise the answer is {"messages":
// [...]} in the order the platform returns, an empty array when there are none.
std::expected<Json, std::string> OutboxListJson() {
    auto outbox = platform::sms::Outbox();
    if (!outbox) {
        return std::unexpected(outbox.error());
    }
    Json list = Json::array();
    for (const auto& message : *outbox) {
        list.push_back(OutboxJson(message));
    }
    return Json{{"messages", list}};
}

// Same shape and error handling as the outbox list, for the inbox.
std::expected<Json, std::string> InboxListJson() {
    auto inbox = platform::inbox::Inbox();
    if (!inbox) {
        return std::unexpected(inbox.error());
    }
    Json list = Json::array();
    for (const auto& message : *inbox) {
        list.push_back(InboxJson(message));
    }
    return Json{{"messages", list}};
}

}  // namespace handheld::daemon
