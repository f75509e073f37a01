/*
 * Turns the bodies and query texts of API requests into checked request structs, or into a message
 * that the routes answer with 400. Body parsers first require a JSON object through Object, then
 * read fields with Text or ValueText, and convert text to UTF-16 where it goes to the device.
 * ParseRegistryValue also encodes a value's data into the bytes the registry stores, by type.
 * Number parameters go through ParseWhole, which accepts only plain digits.
 */
#include "api_requests.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "device_time.h"
#include "platform/host/strings.h"
#include "platform/registry.h"
#include "whole_number.h"

namespace handheld::daemon::api {
namespace {

using Json = nlohmann::json;

std::expected<Json, Error> Object(std::string_view body) {
    // Invalid JSON parses to a discarded value instead of throwing.
    Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        return std::unexpected("the body must be a JSON object");
    }
    return json;
}

// A missing optional field reads as an empty string. A present field of another type is an error,
// even when it is optional.
std::expected<std::string, Error> Text(const Json& body, const char* name, bool required = true) {
    const auto it = body.find(name);
    if (it == body.end()) {
        if (required) {
            return std::unexpected(std::string("missing \"") + name + "\"");
        }
        return std::string();
    }
    if (!it->is_string()) {
        return std::unexpected(std::string("\"") + name + "\" must be a string");
    }
    return it->get<std::string>();
}

}  // namespace

std::expected<RunRequest, Error> ParseRun(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    auto program = Text(*json, "program");
    if (!program)
        return std::unexpected(program.error());
    auto args = Text(*json, "args", /*required=*/false);
    if (!args)
        return std::unexpected(args.error());
    RunRequest request{platform::Utf8ToUtf16(*program), platform::Utf8ToUtf16(*args)};
    // Lengths are counted in UTF-16 units after conversion. A program must have at least one unit,
    // while its arguments may be empty.
    if (request.program.empty() || request.program.size() > kLongestProgramText ||
        request.args.size() > kLongestProgramText) {
        return std::unexpected("the program name must have 1 to " +
                               std::to_string(kLongestProgramText) +
                               " characters, its arguments at most as many");
    }
    if (request.program.find(u'\0') != std::u16string::npos ||
        request.args.find(u'\0') != std::u16string::npos) {
        return std::unexpected("the program name or its arguments contain NUL");
    }
    return request;
}

std::expected<EventRequest, Error> ParseEvent(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    auto name = Text(*json, "event");
    if (!name)
        return std::unexpected(name.error());
    if (*name == "restart") {
        // The restart flag tells EventRoute to restart rather than raise an event, so the event
        // given here is not used.
        return EventRequest{true, DeviceEvent::kWake};
    }
    const auto event = PlainEventFromName(*name);
    if (!event) {
        return std::unexpected("unknown event (wake, sync-end, net-disconnect, rs232, restart)");
    }
    return EventRequest{false, *event};
}

std::expected<DeviceRequest, Error> ParseDevice(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    auto action = Text(*json, "action");
    if (!action)
        return std::unexpected(action.error());
    auto name = Text(*json, "name");
    if (!name)
        return std::unexpected(name.error());
    if (*action != "add" && *action != "remove") {
        return std::unexpected("\"action\" must be \"add\" or \"remove\"");
    }
    if (!IsValidDeviceName(*name)) {
        return std::unexpected("a device name is letters and digits followed by a colon, at most " +
                               std::to_string(kMaxDeviceNameChars) + " characters (DSK1:)");
    }
    // The name is checked in its UTF-8 form before it is converted.
    return DeviceRequest{*action == "add" ? DeviceEvent::kDeviceAdd : DeviceEvent::kDeviceRemove,
                         platform::Utf8ToUtf16(*name)};
}

std::expected<RadioRequest, Error> ParseRadio(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    const auto on = json->find("on");
    const auto operator_name = json->find("operator");
    // The two comparisons are equal when both fields are present or both are absent; either way is
    // refused.
    if ((on == json->end()) == (operator_name == json->end())) {
        return std::unexpected("give either \"on\" or \"operator\"");
    }
    RadioRequest request;
    if (on != json->end()) {
        if (!on->is_boolean()) {
            return std::unexpected("\"on\" must be true or false");
        }
        // Only one of the request's two members is set, which is how RadioRoute tells them apart.
        request.on = on->get<bool>();
        return request;
    }
    if (!operator_name->is_string()) {
        return std::unexpected("\"operator\" must be a string");
    }
    request.operator_name = operator_name->get<std::string>();
    return request;
}

std::expected<std::int64_t, Error> ParseClock(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    auto text = Text(*json, "time");
    if (!text)
        return std::unexpected(text.error());
    const auto time = ParseDeviceTime(*text);
    if (!time) {
        return std::unexpected("not a time (YYYY-MM-DDTHH:MM[:SS], local, or with Z for UTC)");
    }
    return *time;
}

std::expected<OwnerRequest, Error> ParseOwner(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    auto name = Text(*json, "name");
    if (!name)
        return std::unexpected(name.error());
    auto email = Text(*json, "email");
    if (!email)
        return std::unexpected(email.error());
    return OwnerRequest{*name, *email};
}

namespace {

// Each UTF-16 unit is written low byte first, then two zero bytes end the text. For example, "A"
// becomes 41 00 00 00.
void AppendUtf16(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

// One text of a value: valid UTF-8 (the JSON reader made sure), no NUL, which would end it early.
std::expected<std::u16string, Error> ValueText(const Json& node, const char* what) {
    if (!node.is_string()) {
        return std::unexpected(std::string(what) + " must be a text");
    }
    std::u16string text = platform::Utf8ToUtf16(node.get<std::string>());
    if (text.find(u'\0') != std::u16string::npos) {
        return std::unexpected(std::string(what) + " contains NUL");
    }
    return text;
}

// Spaces are skipped anywhere, even between the two digits of a byte. For example, "01 ff" gives
// {0x01, 0xFF}, and "0 1" gives {0x01}. An empty text gives no bytes.
std::expected<std::vector<std::uint8_t>, Error> HexData(const Json& node) {
    if (!node.is_string()) {
        return std::unexpected("\"data\" must be hex bytes (\"01 ff ...\")");
    }
    std::vector<std::uint8_t> bytes;
    const std::string text = node.get<std::string>();
    int high = -1;
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::unexpected("\"data\" must be hex bytes (\"01 ff ...\")");
        }
        if (high < 0) {
            high = digit;
        } else {
            // The first digit of a pair is the high nibble.
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) {
        return std::unexpected("\"data\" has an odd number of hex digits");
    }
    return bytes;
}

std::expected<std::vector<std::uint8_t>, Error> ValueData(std::uint32_t type, const Json& node) {
    std::vector<std::uint8_t> bytes;
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            auto text = ValueText(node, "\"data\"");
            if (!text)
                return std::unexpected(text.error());
            AppendUtf16(bytes, *text);
            return bytes;
        }
        case REG_DWORD: {
            // is_number_unsigned refuses negative and fractional numbers. The upper check refuses
            // anything that does not fit in 32 bits.
            if (!node.is_number_unsigned() || node.get<std::uint64_t>() > 0xFFFFFFFFu) {
                return std::unexpected(
                    "\"data\" of a REG_DWORD must be a number from 0 to "
                    "4294967295");
            }
            const auto number = static_cast<std::uint32_t>(node.get<std::uint64_t>());
            // Little-endian, four bytes. For example, 258 gives 02 01 00 00.
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<std::uint8_t>(number >> shift));
            }
            return bytes;
        }
        case REG_MULTI_SZ: {
            if (!node.is_array()) {
                return std::unexpected("\"data\" of a REG_MULTI_SZ must be a list of texts");
            }
            for (const Json& item : node) {
                auto text = ValueText(item, "each text of the list");
                if (!text)
                    return std::unexpected(text.error());
                if (text->empty()) {
                    // An empty text would end the list there.
                    return std::unexpected("a REG_MULTI_SZ list cannot hold an empty text");
                }
                AppendUtf16(bytes, *text);
            }
            // Two more zero bytes end the list after the last text's own terminator. So ["a","b"]
            // gives 61 00 00 00 62 00 00 00 00 00, and an empty list gives just 00 00.
            bytes.push_back(0);
            bytes.push_back(0);
            return bytes;
        }
        default:  // REG_NONE, REG_BINARY
            // kTypes in ParseRegistryValue lets through only six types, and four are handled
            // above, so only REG_NONE and REG_BINARY arrive here.
            return HexData(node);
    }
}

}  // namespace

std::expected<RegistryValueRequest, Error> ParseRegistryValue(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    auto key = Text(*json, "key");
    if (!key)
        return std::unexpected(key.error());
    const auto name = json->find("name");
    if (name == json->end()) {
        // The name must be present even when it is empty; "" names the default value.
        return std::unexpected("missing \"name\" (\"\" for the default value)");
    }
    auto value_name = ValueText(*name, "\"name\"");
    if (!value_name)
        return std::unexpected(value_name.error());
    auto type_name = Text(*json, "type");
    if (!type_name)
        return std::unexpected(type_name.error());
    constexpr std::pair<std::string_view, std::uint32_t> kTypes[] = {
        {"REG_NONE", REG_NONE},     {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
        {"REG_BINARY", REG_BINARY}, {"REG_DWORD", REG_DWORD}, {"REG_MULTI_SZ", REG_MULTI_SZ}};
    // The type must be spelled exactly as in the table, including case.
    const auto type =
        std::ranges::find(kTypes, *type_name, &std::pair<std::string_view, std::uint32_t>::first);
    if (type == std::end(kTypes)) {
        return std::unexpected(
            "\"type\" must be REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_MULTI_SZ, "
            "REG_BINARY or REG_NONE");
    }
    const auto data = json->find("data");
    if (data == json->end()) {
        return std::unexpected("missing \"data\"");
    }
    auto bytes = ValueData(type->second, *data);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The limit applies to the encoded bytes, terminators included, not to the JSON text.
    if (bytes->size() > kLargestRegistryValue) {
        return std::unexpected("the value would hold more than " +
                               std::to_string(kLargestRegistryValue) + " bytes");
    }
    // The key is passed on as written; it is not parsed here.
    return RegistryValueRequest{*key, std::move(*value_name), type->second, std::move(*bytes)};
}

std::expected<std::chrono::milliseconds, Error> ParseWait(std::string_view text) {
    const auto ms = ParseWhole<long long>(text);
    // A negative number parses but is refused here.
    if (!ms || *ms < 0) {
        return std::unexpected("\"wait\" must be a number of milliseconds");
    }
    // Longer waits are capped at kLongestWait rather than refused.
    return std::min(std::chrono::milliseconds(*ms), kLongestWait);
}

std::expected<std::uint64_t, Error> ParseProcessId(std::string_view text) {
    // Parsing as an unsigned type refuses a minus sign.
    const auto id = ParseWhole<std::uint64_t>(text);
    if (!id) {
        return std::unexpected("bad process id");
    }
    return *id;
}

std::expected<std::size_t, Error> ParseTail(std::string_view text) {
    // Zero is accepted here, and LogTail reads it as the whole log.
    const auto lines = ParseWhole<std::size_t>(text);
    if (!lines) {
        return std::unexpected("\"tail\" must be a number of lines");
    }
    return *lines;
}

}  // namespace handheld::daemon::api
