#include "api_requests.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "device_time.h"
#include "platform/host/strings.h"
#include "whole_number.h"

namespace handheld::daemon::api {
namespace {

using Json = nlohmann::json;

std::expected<Json, Error> Object(std::string_view body) {
    Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        return std::unexpected("the body must be a JSON object");
    }
    return json;
}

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
    return DeviceRequest{*action == "add" ? DeviceEvent::kDeviceAdd : DeviceEvent::kDeviceRemove,
                         platform::Utf8ToUtf16(*name)};
}

std::expected<RadioRequest, Error> ParseRadio(std::string_view body) {
    auto json = Object(body);
    if (!json)
        return std::unexpected(json.error());
    const auto on = json->find("on");
    const auto operator_name = json->find("operator");
    if ((on == json->end()) == (operator_name == json->end())) {
        return std::unexpected("give either \"on\" or \"operator\"");
    }
    RadioRequest request;
    if (on != json->end()) {
        if (!on->is_boolean()) {
            return std::unexpected("\"on\" must be true or false");
        }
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

std::expected<std::chrono::milliseconds, Error> ParseWait(std::string_view text) {
    const auto ms = ParseWhole<long long>(text);
    if (!ms || *ms < 0) {
        return std::unexpected("\"wait\" must be a number of milliseconds");
    }
    return std::min(std::chrono::milliseconds(*ms), kLongestWait);
}

std::expected<std::uint64_t, Error> ParseProcessId(std::string_view text) {
    const auto id = ParseWhole<std::uint64_t>(text);
    if (!id) {
        return std::unexpected("bad process id");
    }
    return *id;
}

std::expected<std::size_t, Error> ParseTail(std::string_view text) {
    const auto lines = ParseWhole<std::size_t>(text);
    if (!lines) {
        return std::unexpected("\"tail\" must be a number of lines");
    }
    return *lines;
}

}  // namespace handheld::daemon::api
