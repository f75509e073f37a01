// The device socket's messages and their JSON forms (platform/host/device_messages.h): the one
// place that spells the protocol's keys.
#include "platform/host/device_messages.h"

#include <array>
#include <limits>

#include "platform/host/strings.h"

namespace platform::device_link {
namespace {

using Json = nlohmann::json;

// Ordered like Role: to_json indexes this by the role's value and from_json casts the found index
// back to Role.
constexpr std::array<std::string_view, 5> kRoles = {"lass", "host", "display", "line", "query"};
// In the order of DisplayInput's alternatives.
constexpr std::array<std::string_view, 8> kKinds = {"tap",  "type",   "click", "pick",
                                                    "menu", "answer", "key",   "rotate"};
// to_json for DisplayInput looks up kKinds by the variant's index, so this keeps the two the same
// length.
static_assert(kKinds.size() == std::variant_size_v<DisplayInput>);
// In the order of ButtonName and KeyName.
constexpr std::array<std::string_view, 7> kButtons = {"ok",    "cancel", "yes",   "no",
                                                      "abort", "retry",  "ignore"};
// FindButtonName and FindKeyName cast the index found here straight to the enum.
constexpr std::array<std::string_view, 4> kKeys = {"enter", "escape", "tab", "backspace"};

// Screen coordinates a tap may name (the screen is at most 320 pixels wide or high; a tap
// outside it lands nowhere, which the program decides).
constexpr int kLargestCoordinate = 100000;

// Linear, exact and case-sensitive search; returns the first matching position, or nullopt when
// the word is absent.
template <std::size_t N>
std::optional<std::size_t> IndexOf(const std::array<std::string_view, N>& words,
                                   std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == word) {
            return i;
        }
    }
    return std::nullopt;
}

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, const Json& word) {
    // Non-string JSON gives false here rather than throwing from get<std::string>.
    return word.is_string() && IndexOf(words, word.get<std::string>()).has_value();
}

// Refuses the message in `j`; only FromJson and ParseMessage see it.
[[noreturn]] void Refuse(const Json& j, const std::string& why) {
    // The error carries id 501, the reason and the offending value, and escapes any j.get<T>()
    // call as a JSON exception.
    throw Json::other_error::create(501, why, &j);
}

// The j[key] reads that follow on const values need the key present, which this guarantees.
bool Has(const Json& j, const char* key) {
    return j.is_object() && j.contains(key);
}

bool HasUnsigned(const Json& j, const char* key) {
    return Has(j, key) && j[key].is_number_unsigned();
}

bool HasInteger(const Json& j, const char* key) {
    return Has(j, key) && j[key].is_number_integer();
}

// Negative, fractional, string and null values all become 0, which DeviceView treats as no window.
std::uint64_t HandleOrZero(const Json& value) {
    return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

// Keeps the number or string form, so ParseMenu and ParseAnswer can tell an id from a label when
// reading it back.
Json Choice(const std::variant<int, std::string>& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

// ---- The display's input, checked field by field ----

std::expected<int, std::string> Integer(const Json& j, const char* field, int low, int high) {
    // The value is read as long long and compared before narrowing to int, so 3000000000 is
    // reported as out of range instead of wrapping.
    if (!j.contains(field) || !j[field].is_number_integer()) {
        return std::unexpected(std::string("\"") + field + "\" must be a whole number");
    }
    const auto value = j[field].get<long long>();
    if (value < low || value > high) {
        return std::unexpected(std::string("\"") + field + "\" is out of range");
    }
    return static_cast<int>(value);
}

// Accepts only a string no longer than `longest` bytes of its UTF-8 text and holding no NUL
// character.
std::expected<std::string, std::string> Text(const Json& j, const char* field,
                                             std::size_t longest) {
    if (!j.contains(field) || !j[field].is_string()) {
        return std::unexpected(std::string("\"") + field + "\" must be a string");
    }
    std::string text = j[field];
    if (text.size() > longest) {
        return std::unexpected(std::string("\"") + field + "\" is too long");
    }
    if (text.find('\0') != std::string::npos) {
        return std::unexpected(std::string("\"") + field + "\" holds a NUL character");
    }
    return text;
}

std::expected<DisplayInput, std::string> ParseTap(const Json& j) {
    auto x = Integer(j, "x", -kLargestCoordinate, kLargestCoordinate);
    auto y = Integer(j, "y", -kLargestCoordinate, kLargestCoordinate);
    if (!x || !y) {
        // When both coordinates fail, x's error is the one reported.
        return std::unexpected(!x ? x.error() : y.error());
    }
    return TapInput{*x, *y};
}

std::expected<DisplayInput, std::string> ParseTypeOrClick(const Json& j, bool click) {
    std::optional<int> id;
    // The id is required for a click and optional for typing; either way it runs from -1 to
    // 0xFFFF. A click always takes this branch, so id holds a value at the ClickInput below.
    if (click || j.contains("id")) {
        auto parsed = Integer(j, "id", -1, 0xFFFF);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        id = *parsed;
    }
    if (click) {
        return ClickInput{*id};
    }
    auto text = Text(j, "text", kLongestTypedText);
    if (!text) {
        return std::unexpected(text.error());
    }
    return TypeInput{id, std::move(*text)};
}

std::expected<DisplayInput, std::string> ParsePick(const Json& j) {
    // Whether the control is a combo or list box with that many items is the program's to say:
    // only it knows what its window in front holds.
    auto id = Integer(j, "id", -1, 0xFFFF);
    if (!id) {
        return std::unexpected(id.error());
    }
    // Any non-negative int is accepted as the item index.
    auto item = Integer(j, "item", 0, std::numeric_limits<int>::max());
    if (!item) {
        return std::unexpected(item.error());
    }
    return PickInput{*id, *item};
}

std::expected<DisplayInput, std::string> ParseMenu(const Json& j) {
    // An integer item is a command id from 0 to 0xFFFF. Anything else must be a non-empty label of
    // at most kLongestLabel bytes; e.g. {"item": 1.5} goes to Text, fails, and gets the general
    // message instead of Text's own.
    if (j.contains("item") && j["item"].is_number_integer()) {
        auto id = Integer(j, "item", 0, 0xFFFF);
        if (!id) {
            return std::unexpected(id.error());
        }
        return MenuInput{*id};
    }
    auto label = Text(j, "item", kLongestLabel);
    if (!label || label->empty()) {
        return std::unexpected("\"item\" must be a command id or a label");
    }
    return MenuInput{std::move(*label)};
}

std::expected<DisplayInput, std::string> ParseAnswer(const Json& j) {
    // Numeric button ids start at 1, so "button": 0 is out of range. A string must exactly match
    // one of kButtons.
    if (j.contains("button") && j["button"].is_number_integer()) {
        auto id = Integer(j, "button", 1, 0xFFFF);
        if (!id) {
            return std::unexpected(id.error());
        }
        return AnswerInput{*id};
    }
    if (j.contains("button") && OneOf(kButtons, j["button"])) {
        return AnswerInput{j["button"].get<std::string>()};
    }
    return std::unexpected(
        "\"button\" must be ok, cancel, yes, no, abort, retry, ignore or a button id");
}

std::expected<DisplayInput, std::string> ParseKey(const Json& j) {
    if (!j.contains("key") || !OneOf(kKeys, j["key"])) {
        return std::unexpected("\"key\" must be enter, escape, tab or backspace");
    }
    return KeyInput{j["key"].get<std::string>()};
}

std::expected<DisplayInput, std::string> CheckInput(const Json& j) {
    if (!j.is_object()) {
        return std::unexpected("the body must be a JSON object");
    }
    // Checking kind against kKinds before dispatch means only "rotate" can reach the final return.
    if (!j.contains("kind") || !OneOf(kKinds, j["kind"])) {
        return std::unexpected(
            "\"kind\" must be one of tap, type, click, pick, menu, answer, key, rotate");
    }
    const std::string kind = j["kind"];
    if (kind == "tap") {
        return ParseTap(j);
    }
    if (kind == "type" || kind == "click") {
        return ParseTypeOrClick(j, kind == "click");
    }
    if (kind == "pick") {
        return ParsePick(j);
    }
    if (kind == "menu") {
        return ParseMenu(j);
    }
    if (kind == "answer") {
        return ParseAnswer(j);
    }
    if (kind == "key") {
        return ParseKey(j);
    }
    // Rotate carries no fields, and any extra keys are ignored.
    return RotateInput{};
}

}  // namespace

std::optional<ButtonName> FindButtonName(std::string_view name) {
    const auto index = IndexOf(kButtons, name);
    return index ? std::optional(static_cast<ButtonName>(*index)) : std::nullopt;
}

std::optional<KeyName> FindKeyName(std::string_view name) {
    const auto index = IndexOf(kKeys, name);
    return index ? std::optional(static_cast<KeyName>(*index)) : std::nullopt;
}

std::expected<DisplayInput, std::string> ParseDisplayInput(std::string_view body) {
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object, so the caller gets "the body must be a JSON object" instead of an exception.
    return CheckInput(Json::parse(body, nullptr, false));
}

void to_json(Json& j, const DisplayInput& m) {
    // Every kind writes its name; rotate writes nothing more.
    j = Json{{"kind", kKinds[m.index()]}};
    if (const auto* tap = std::get_if<TapInput>(&m)) {
        j["x"] = tap->x;
        j["y"] = tap->y;
    } else if (const auto* type = std::get_if<TypeInput>(&m)) {
        if (type->id) {
            j["id"] = *type->id;
        }
        j["text"] = type->text;
    } else if (const auto* click = std::get_if<ClickInput>(&m)) {
        j["id"] = click->id;
    } else if (const auto* pick = std::get_if<PickInput>(&m)) {
        j["id"] = pick->id;
        j["item"] = pick->item;
    } else if (const auto* menu = std::get_if<MenuInput>(&m)) {
        j["item"] = Choice(menu->item);
    } else if (const auto* answer = std::get_if<AnswerInput>(&m)) {
        j["button"] = Choice(answer->button);
    } else if (const auto* key = std::get_if<KeyInput>(&m)) {
        j["key"] = key->key;
    }
}

void from_json(const Json& j, DisplayInput& m) {
    // Input arriving over the socket passes the same checks as ParseDisplayInput, but a failure
    // throws through Refuse instead of returning an error.
    auto parsed = CheckInput(j);
    if (!parsed) {
        Refuse(j, parsed.error());
    }
    m = std::move(*parsed);
}

// ---- Introduction ----

void to_json(Json& j, const Hello& m) {
    // The role's value indexes kRoles directly, so it must lie within the five listed roles.
    j = Json{{"hello", kRoles[static_cast<std::size_t>(m.role)]},
             {"pid", m.pid},
             {"program", m.program}};
}

void from_json(const Json& j, Hello& m) {
    if (!Has(j, "hello") || !j["hello"].is_string()) {
        Refuse(j, "not a hello");
    }
    const auto role = IndexOf(kRoles, j["hello"].get<std::string>());
    if (!role) {
        Refuse(j, "no such role");
    }
    m.role = static_cast<Role>(*role);
    // pid and program fall back to 0 and "?" when absent; j.value throws a type_error when the key
    // is present with the wrong type.
    m.pid = j.value("pid", 0L);
    m.program = j.value("program", std::string("?"));
}

// ---- Authentication ----

void to_json(Json& j, const VerifyRequest& m) {
    j = Json::object();
    if (m.has_event) {
        const GUID& g = m.event;
        // A GUID travels as eleven numbers: Data1, Data2, Data3, then the eight Data4 bytes, and
        // from_json reads them back in the same order.
        j["event"] = {g.Data1,    g.Data2,    g.Data3,    g.Data4[0], g.Data4[1], g.Data4[2],
                      g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]};
    } else {
        j["event"] = nullptr;
    }
    j["text"] = m.display_text ? Json(Utf16ToUtf8(*m.display_text)) : Json(nullptr);
    // The parent window handle travels as its integer value, and from_json casts it back.
    j["parent"] = reinterpret_cast<std::uintptr_t>(m.parent);
    j["options"] = m.options;
}

void from_json(const Json& j, VerifyRequest& m) {
    if (!j.is_object()) {
        Refuse(j, "a request is an object");
    }
    // Resetting first keeps fields that are absent from the message from keeping old values.
    m = VerifyRequest{};
    // A missing event reads as null, which means no event.
    const Json& event = j.contains("event") ? j["event"] : Json();
    if (event.is_array() && event.size() == 11) {
        for (const Json& part : event) {
            // Every part is checked before any is read, so a bad part refuses the request before
            // m.event is touched.
            if (!part.is_number_unsigned()) {
                Refuse(j, "an event is eleven unsigned numbers");
            }
        }
        m.event.Data1 = event[0].get<DWORD>();
        m.event.Data2 = event[1].get<WORD>();
        m.event.Data3 = event[2].get<WORD>();
        for (int i = 0; i < 8; ++i) {
            m.event.Data4[i] = event[3 + i].get<BYTE>();
        }
        m.has_event = true;
    } else if (!event.is_null()) {
        Refuse(j, "an event is eleven unsigned numbers or null");
    }
    // An absent or non-string text, including the null that to_json writes, leaves display_text
    // empty.
    if (j.contains("text") && j["text"].is_string()) {
        m.display_text = Utf8ToUtf16(j["text"].get<std::string>());
    }
    if (HasUnsigned(j, "parent")) {
        m.parent = reinterpret_cast<HWND>(j["parent"].get<std::uintptr_t>());
    }
    if (HasUnsigned(j, "options")) {
        m.options = j["options"].get<DWORD>();
    }
}

void to_json(Json& j, const LassVerify& m) {
    j = Json{{"verify", m.request}};
}

void from_json(const Json& j, LassVerify& m) {
    if (!Has(j, "verify") || !j["verify"].is_object()) {
        Refuse(j, "not a verification");
    }
    // This goes through VerifyRequest's from_json, which refuses anything that is not an object.
    m.request = j["verify"];
}

void to_json(Json& j, const Reload&) {
    j = Json{{"reload", true}};
}

void from_json(const Json& j, Reload&) {
    // Only the key's presence is checked; its value is ignored.
    if (!Has(j, "reload")) {
        Refuse(j, "not a reload");
    }
}

void to_json(Json& j, const Reloaded&) {
    j = Json{{"ok", true}};
}

void from_json(const Json& j, Reloaded&) {
    if (!Has(j, "ok")) {
        Refuse(j, "not a reload's answer");
    }
}

void to_json(Json& j, const VerifyAnswer& m) {
    j = Json{{"result", m.result}, {"error", m.error}};
}

void from_json(const Json& j, VerifyAnswer& m) {
    if (!Has(j, "result")) {
        Refuse(j, "not a verification's answer");
    }
    // A missing error reads as 0, and result reads as 0 if its value is null.
    m.result = j.value("result", 0);
    m.error = j.value("error", 0u);
}

void to_json(Json& j, const HostVerify& m) {
    j = Json{{"verify", m.request}, {"id", m.id}};
}

void from_json(const Json& j, HostVerify& m) {
    // The id must be an unsigned integer; verify may be anything, and VerifyRequest's parser
    // judges it below.
    if (!Has(j, "verify") || !HasUnsigned(j, "id")) {
        Refuse(j, "not a verification for the host");
    }
    m.id = j["id"].get<std::uint64_t>();
    m.request = j["verify"];
}

void to_json(Json& j, const HostAnswer& m) {
    j = Json{{"id", m.id}, {"result", m.result}, {"error", m.error}};
}

void from_json(const Json& j, HostAnswer& m) {
    if (!HasUnsigned(j, "id")) {
        Refuse(j, "not the host's answer");
    }
    m.id = j["id"].get<std::uint64_t>();
    m.result = j.value("result", 0);
    m.error = j.value("error", 0u);
}

void from_json(const Json& j, LassMessage& m) {
    // A reload key picks Reload; any other message must parse as a verification, or LassVerify
    // refuses it.
    if (Has(j, "reload")) {
        m = j.get<Reload>();
    } else {
        m = j.get<LassVerify>();
    }
}

void from_json(const Json& j, HostMessage& m) {
    if (Has(j, "reload")) {
        m = j.get<Reload>();
    } else {
        m = j.get<HostVerify>();
    }
}

// ---- The display link ----

void to_json(Json& j, const ScreenPublish& m) {
    j = Json{{"screen", m.screen}, {"text", m.text}};
}

void from_json(const Json& j, ScreenPublish& m) {
    if (!Has(j, "screen") || !j["screen"].is_object()) {
        Refuse(j, "not a screen");
    }
    // text is optional and defaults to empty.
    m.text = j.value("text", std::string());
    m.screen = j["screen"];
}

void to_json(Json& j, const InputHandled& m) {
    j = Json{{"handled", m.seq}};
    // The error key is written only when set; from_json resets error first, so its absence reads
    // as no error.
    if (m.error) {
        j["error"] = *m.error;
    }
}

void from_json(const Json& j, InputHandled& m) {
    if (!HasUnsigned(j, "handled")) {
        Refuse(j, "not an input's answer");
    }
    m.seq = j["handled"].get<std::uint64_t>();
    m.error.reset();
    if (j.contains("error") && j["error"].is_string()) {
        m.error = j["error"].get<std::string>();
    }
}

void to_json(Json& j, const DeviceView& m) {
    j = Json{{"foreground", m.foreground}, {"windows", m.windows}};
}

void from_json(const Json& j, DeviceView& m) {
    // Both keys are optional. Zero handles and non-numbers in windows are dropped, e.g. [5, -1,
    // "x", 7] gives {5, 7}.
    m = DeviceView{};
    if (Has(j, "foreground")) {
        m.foreground = HandleOrZero(j["foreground"]);
    }
    if (Has(j, "windows") && j["windows"].is_array()) {
        for (const Json& w : j["windows"]) {
            if (const auto h = HandleOrZero(w); h != 0) {
                m.windows.push_back(h);
            }
        }
    }
}

void to_json(Json& j, const DeviceViewUpdate& m) {
    j = Json{{"device", m.device}};
}

void from_json(const Json& j, DeviceViewUpdate& m) {
    if (!Has(j, "device")) {
        Refuse(j, "not a device view");
    }
    m.device = j["device"].get<DeviceView>();
}

void to_json(Json& j, const InputRequest& m) {
    j = Json{{"input", m.input}, {"seq", m.seq}};
}

void from_json(const Json& j, InputRequest& m) {
    if (!Has(j, "input") || !j["input"].is_object()) {
        Refuse(j, "not an input");
    }
    m.seq = j.value("seq", std::uint64_t{0});
    m.input = j["input"].get<DisplayInput>();
}

void from_json(const Json& j, DisplayReport& m) {
    // A screen object means ScreenPublish; anything else must be an InputHandled, or it is
    // refused.
    if (Has(j, "screen") && j["screen"].is_object()) {
        m = j.get<ScreenPublish>();
    } else {
        m = j.get<InputHandled>();
    }
}

void from_json(const Json& j, DisplayNotice& m) {
    // An input object means InputRequest; anything else must carry device, or it is refused.
    if (Has(j, "input") && j["input"].is_object()) {
        m = j.get<InputRequest>();
    } else {
        m = j.get<DeviceViewUpdate>();
    }
}

// ---- The telephone switch ----

void to_json(Json& j, const Seated& m) {
    j = Json{{"seated", m.seat}};
}

void from_json(const Json& j, Seated& m) {
    if (!Has(j, "seated")) {
        Refuse(j, "not a seat");
    }
    // A seated value that is not an unsigned number reads as seat 0.
    m.seat = HandleOrZero(j["seated"]);
}

void to_json(Json& j, const CallOffer& m) {
    // caller is written as null when unknown; from_json leaves it empty for null or any
    // non-string.
    j = Json{{"offer", m.call}, {"caller", m.caller ? Json(*m.caller) : Json(nullptr)}};
}

void from_json(const Json& j, CallOffer& m) {
    // A call id is a signed integer, unlike the unsigned ids elsewhere.
    if (!HasInteger(j, "offer")) {
        Refuse(j, "not an offer");
    }
    m.call = j["offer"].get<std::int64_t>();
    m.caller.reset();
    if (j.contains("caller") && j["caller"].is_string()) {
        m.caller = j["caller"].get<std::string>();
    }
}

void to_json(Json& j, const CallOffered& m) {
    j = Json{{"offered", m.call}, {"lines", m.lines}, {"handled", m.handled}};
}

void from_json(const Json& j, CallOffered& m) {
    if (!HasInteger(j, "offered")) {
        Refuse(j, "not an offer's answer");
    }
    m.call = j["offered"].get<std::int64_t>();
    m.lines = j.value("lines", 0);
    // handled is true only for a literal JSON true, so "handled": 1 reads as false.
    m.handled = j.contains("handled") && j["handled"].is_boolean() && j["handled"].get<bool>();
}

}  // namespace platform::device_link
