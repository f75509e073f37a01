// The display's input requests (display_api.h), checked before they go to the program in front.
#include <array>
#include <limits>
#include <string_view>

#include "display_api.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// Screen coordinates a tap may name (the screen is at most 320 pixels wide or high; a tap
// outside it lands nowhere, which the program decides).
constexpr int kLargestCoordinate = 100000;

// The kinds an /api/input body may name; ParseInput handles every one, and "rotate" takes no
// fields, so its normal form is {"kind":"rotate"} alone.
constexpr std::array<std::string_view, 8> kKinds = {"tap",  "type",   "click", "pick",
                                                    "menu", "answer", "key",   "rotate"};
// Named buttons an "answer" may give instead of a numeric button id.
constexpr std::array<std::string_view, 7> kButtons = {"ok",    "cancel", "yes",   "no",
                                                      "abort", "retry",  "ignore"};
constexpr std::array<std::string_view, 4> kKeys = {"enter", "escape", "tab", "backspace"};

// Exact, case-sensitive match: "OK" or "Enter" is refused.
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, const std::string& word) {
    for (std::string_view w : words) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

// Takes any JSON integer, signed or unsigned, and range-checks it as long long before narrowing,
// so the cast below cannot overflow int; a float such as 3.0 fails the is_number_integer test.
std::expected<int, std::string> Integer(const Json& j, const char* field, int low, int high) {
    if (!j.contains(field) || !j[field].is_number_integer()) {
        return std::unexpected(std::string("\"") + field + "\" must be a whole number");
    }
    const auto value = j[field].get<long long>();
    if (value < low || value > high) {
        return std::unexpected(std::string("\"") + field + "\" is out of range");
    }
    return static_cast<int>(value);
}

// `longest` counts bytes of the UTF-8 string, not characters.
std::expected<std::string, std::string> Text(const Json& j, const char* field,
                                             std::size_t longest) {
    if (!j.contains(field) || !j[field].is_string()) {
        return std::unexpected(std::string("\"") + field + "\" must be a string");
    }
    std::string text = j[field];
    if (text.size() > longest) {
        return std::unexpected(std::string("\"") + field + "\" is too long");
    }
    // NUL is refused after the length check, so an over-long text with a NUL reports "too long".
    if (text.find('\0') != std::string::npos) {
        return std::unexpected(std::string("\"") + field + "\" holds a NUL character");
    }
    return text;
}

}  // namespace

std::expected<Json, std::string> ParseInput(std::string_view body) {
    // With exceptions off, malformed JSON yields a discarded value rather than throwing, which
    // lands in the 400 message below.
    const Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return std::unexpected("the body must be a JSON object");
    }
    if (!j.contains("kind") || !j["kind"].is_string() || !OneOf(kKinds, j["kind"])) {
        return std::unexpected(
            "\"kind\" must be one of tap, type, click, pick, menu, answer, key, rotate");
    }
    const std::string kind = j["kind"];
    // The answer is rebuilt from checked fields only, so unknown or unused fields in the body are
    // dropped.
    Json out{{"kind", kind}};
    if (kind == "tap") {
        auto x = Integer(j, "x", -kLargestCoordinate, kLargestCoordinate);
        auto y = Integer(j, "y", -kLargestCoordinate, kLargestCoordinate);
        // When both are bad, the error for "x" is the one reported.
        if (!x || !y) {
            return std::unexpected(!x ? x.error() : y.error());
        }
        out["x"] = *x;
        out["y"] = *y;
    } else if (kind == "type" || kind == "click") {
        // "id" is required for click but optional for type; a type without one carries no "id".
        if (kind == "click" || j.contains("id")) {
            auto id = Integer(j, "id", -1, 0xFFFF);
            if (!id) {
                return std::unexpected(id.error());
            }
            out["id"] = *id;
        }
        if (kind == "type") {
            auto text = Text(j, "text", kLongestTypedText);
            if (!text) {
                return std::unexpected(text.error());
            }
            out["text"] = *text;
        }
    } else if (kind == "pick") {
        // Whether the control is a combo or list box with that many items is the program's to
        // say: only it knows what its window in front holds.
        auto id = Integer(j, "id", -1, 0xFFFF);
        if (!id) {
            return std::unexpected(id.error());
        }
        // Only a lower bound is checked here.
        auto item = Integer(j, "item", 0, std::numeric_limits<int>::max());
        if (!item) {
            return std::unexpected(item.error());
        }
        out["id"] = *id;
        out["item"] = *item;
    } else if (kind == "menu") {
        // A numeric item is a command id in 0..0xFFFF; anything else must be a non-empty label, so
        // a bad type and an empty string share one message.
        if (j.contains("item") && j["item"].is_number_integer()) {
            auto id = Integer(j, "item", 0, 0xFFFF);
            if (!id) {
                return std::unexpected(id.error());
            }
            out["item"] = *id;
        } else {
            auto label = Text(j, "item", kLongestLabel);
            if (!label || label->empty()) {
                return std::unexpected("\"item\" must be a command id or a label");
            }
            out["item"] = *label;
        }
    } else if (kind == "answer") {
        // Button ids start at 1, unlike command ids, which may be 0.
        if (j.contains("button") && j["button"].is_number_integer()) {
            auto id = Integer(j, "button", 1, 0xFFFF);
            if (!id) {
                return std::unexpected(id.error());
            }
            out["button"] = *id;
        } else if (j.contains("button") && j["button"].is_string() &&
                   OneOf(kButtons, j["button"])) {
            out["button"] = j["button"];
        } else {
            return std::unexpected(
                "\"button\" must be ok, cancel, yes, no, abort, retry, ignore or a button id");
        }
    } else if (kind == "key") {
        if (!j.contains("key") || !j["key"].is_string() || !OneOf(kKeys, j["key"])) {
            return std::unexpected("\"key\" must be enter, escape, tab or backspace");
        }
        out["key"] = j["key"];
    }
    return out;
}

}  // namespace handheld::daemon
