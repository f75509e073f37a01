// The JSON API's request parsers on any input: as a raw body, and as the text of each field of a
// well-formed body (so the mutations reach the checks behind the JSON parser). Whatever a parser
// accepts must hold what the device relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "api_requests.h"
#include "device_time.h"
#include "platform/host/strings.h"

namespace {

using namespace handheld::daemon;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ParseAll(std::string_view body) {
    if (auto run = api::ParseRun(body)) {
        Check(!run->program.empty() && run->program.size() <= api::kLongestProgramText);
        Check(run->args.size() <= api::kLongestProgramText);
        Check(run->program.find(u'\0') == std::u16string::npos);
    }
    if (auto event = api::ParseEvent(body); event && !event->restart) {
        Check(EventNumber(event->event) != 7);
    }
    if (auto device = api::ParseDevice(body)) {
        Check(IsValidDeviceName(platform::Utf16ToUtf8(device->name)));
        Check(device->event == DeviceEvent::kDeviceAdd ||
              device->event == DeviceEvent::kDeviceRemove);
    }
    if (auto radio = api::ParseRadio(body)) {
        Check(radio->on.has_value() != radio->operator_name.has_value());
    }
    if (auto clock = api::ParseClock(body)) {
        Check(ParseDeviceTime(FormatDeviceTime(*clock)).has_value());
    }
    (void)api::ParseOwner(body);
    if (auto value = api::ParseRegistryValue(body)) {
        Check(value->data.size() <= api::kLargestRegistryValue);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseAll(text);
    if (auto wait = api::ParseWait(text)) {
        Check(wait->count() >= 0 && *wait <= api::kLongestWait);
    }
    (void)api::ParseProcessId(text);
    (void)api::ParseTail(text);
    (void)ParseDeviceTime(text);

    // The same text as every field's value (invalid UTF-8 is replaced, as a client's would be).
    const std::string value = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
    using Json = nlohmann::json;
    for (const char* field :
         {"program", "args", "event", "action", "name", "operator", "time", "email"}) {
        ParseAll(Json{{field, value}}.dump());
    }
    ParseAll(Json{{"program", "device_probe.exe"}, {"args", value}}.dump());
    ParseAll(Json{{"action", "remove"}, {"name", value}}.dump());
    ParseAll(Json{{"action", value}, {"name", "DSK1:"}}.dump());
    ParseAll(Json{{"name", value}, {"email", value}}.dump());
    return 0;
}
