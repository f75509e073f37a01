// The device socket's protocol (<root>/device.sock, served by the device's daemon): every message
// the device's programs and the daemon exchange, as a value with its JSON form. A message travels
// as one JSON object on one line. A connection first introduces itself (Hello); then each role
// speaks its own messages ("->" from the program, "<-" from the daemon):
//
//   "lass"     VerifyUser, LASSReloadConfig in any program
//              -> LassVerify {"verify": REQUEST}     <- VerifyAnswer {"result": 0|1, "error": N}
//              -> Reload {"reload": true}            <- Reloaded {"ok": true}
//   "host"     the authentication host
//              <- HostVerify {"verify": REQUEST, "id": N}
//                                      -> HostAnswer {"id": N, "result": 0|1, "error": N}
//              <- Reload {"reload": true}
//   "display"  a GUI program's display link
//              -> ScreenPublish {"screen": SNAPSHOT, "text": PICTURE}   whenever its windows change
//              <- InputRequest {"input": INPUT, "seq": N}
//                                      -> InputHandled {"handled": N[, "error": "why"]}
//              <- DeviceViewUpdate {"device": VIEW}                     when it changes
//   "line"     a program with the cellular line open: its seat on the telephone switch
//              <- Seated {"seated": N}, then
//              <- CallOffer {"offer": ID, "caller": "NUMBER"|null}
//                                      -> CallOffered {"offered": ID, "lines": N, "handled": bool}
//   "query"    <- VIEW, then the daemon closes
//
// REQUEST is a VerifyRequest; VIEW a DeviceView {"foreground": HWND, "windows": [HWND...]};
// SNAPSHOT the window system's snapshot (platform/screen.h ScreenToJson); INPUT a DisplayInput,
// which is also the body of the device API's POST /api/input.
//
// Reading never throws: ParseMessage answers nullopt for a line that is not the message asked for.
// Where the programs always read a field leniently (a missing count is 0, a caller that is not a
// text is withheld), the messages still do.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/types.h"

namespace platform::device_link {

// ---- Introduction --------------------------------------------------------------------------

enum class Role { kLass, kHost, kDisplay, kLine, kQuery };

// {"hello": ROLE, "pid": N, "program": "NAME"}; pid and program may be left out.
struct Hello {
    Role role = Role::kQuery;
    long pid = 0;
    std::string program = "?";
    bool operator==(const Hello&) const = default;
};

// ---- Authentication ------------------------------------------------------------------------

// A verification request as it travels between processes:
//   {"event": [Data1, Data2, Data3, Data4[0..7]] | null, "text": "..." | null,
//    "parent": HWND, "options": N}
// The extension pointer does not travel: it is reserved and must be null. A text, parent or
// options of another type reads as left out; an event that is neither null nor eleven unsigned
// numbers refuses the request.
struct VerifyRequest {
    GUID event{};
    bool has_event = false;
    std::optional<std::u16string> display_text;
    HWND parent = nullptr;
    DWORD options = 0;
    bool operator==(const VerifyRequest&) const = default;
};

// The daemon relays a request to the host as it came (a VerifyRequest's object, or whatever
// object a program sent: the host refuses what it cannot read).
struct LassVerify {
    nlohmann::json request;
    bool operator==(const LassVerify&) const = default;
};
struct Reload {
    bool operator==(const Reload&) const = default;
};
struct Reloaded {
    bool operator==(const Reloaded&) const = default;
};
struct VerifyAnswer {
    int result = 0;
    DWORD error = 0;
    bool operator==(const VerifyAnswer&) const = default;
};
struct HostVerify {
    std::uint64_t id = 0;
    nlohmann::json request;
    bool operator==(const HostVerify&) const = default;
};
struct HostAnswer {
    std::uint64_t id = 0;
    int result = 0;
    DWORD error = 0;
    bool operator==(const HostAnswer&) const = default;
};
// What the daemon reads from a "lass" connection, and what the host reads from the daemon.
using LassMessage = std::variant<Reload, LassVerify>;
using HostMessage = std::variant<Reload, HostVerify>;

// ---- The display's input -------------------------------------------------------------------

// {"kind":"tap","x":X,"y":Y}: the stylus at screen pixel X, Y.
struct TapInput {
    int x = 0;
    int y = 0;
    bool operator==(const TapInput&) const = default;
};
// {"kind":"type"[,"id":ID],"text":"..."}: taps control ID first (it takes the focus), or types
// into whatever has the focus.
struct TypeInput {
    std::optional<int> id;
    std::string text;
    bool operator==(const TypeInput&) const = default;
};
// {"kind":"click","id":ID}: taps the middle of control ID.
struct ClickInput {
    int id = 0;
    bool operator==(const ClickInput&) const = default;
};
// {"kind":"pick","id":ID,"item":N}: chooses item N (from 0) of a combo or list box.
struct PickInput {
    int id = 0;
    int item = 0;
    bool operator==(const PickInput&) const = default;
};
// {"kind":"menu","item":ID|"LABEL"}: a soft key or menu item by command id or label.
struct MenuInput {
    std::variant<int, std::string> item;
    bool operator==(const MenuInput&) const = default;
};
// {"kind":"answer","button":NAME|ID}: a button of the message box in front.
struct AnswerInput {
    std::variant<int, std::string> button;
    bool operator==(const AnswerInput&) const = default;
};
// {"kind":"key","key":NAME}
struct KeyInput {
    std::string key;
    bool operator==(const KeyInput&) const = default;
};
// {"kind":"rotate"}: the screen turns (every GUI program).
struct RotateInput {
    bool operator==(const RotateInput&) const = default;
};
using DisplayInput = std::variant<TapInput, TypeInput, ClickInput, PickInput, MenuInput,
                                  AnswerInput, KeyInput, RotateInput>;

// The longest text a TypeInput takes, and the longest menu label.
inline constexpr std::size_t kLongestTypedText = 1024;
inline constexpr std::size_t kLongestLabel = 256;

// The message box buttons and keys an input may name.
enum class ButtonName { kOk, kCancel, kYes, kNo, kAbort, kRetry, kIgnore };
enum class KeyName { kEnter, kEscape, kTab, kBackspace };
std::optional<ButtonName> FindButtonName(std::string_view name);
std::optional<KeyName> FindKeyName(std::string_view name);

// Checks an input (the body of POST /api/input): the fields of its kind only, each in range; the
// error is the message of the API's 400 answer. Reading a DisplayInput from JSON (the display
// link's InputRequest) checks it the same way.
std::expected<DisplayInput, std::string> ParseDisplayInput(std::string_view body);

// ---- The display link ----------------------------------------------------------------------

// The text is optional ("" when left out).
struct ScreenPublish {
    nlohmann::json screen;
    std::string text;
    bool operator==(const ScreenPublish&) const = default;
};
// An error that is not a text reads as none.
struct InputHandled {
    std::uint64_t seq = 0;
    std::optional<std::string> error;
    bool operator==(const InputHandled&) const = default;
};
// Window handles are unique across the device's programs. Read leniently: what is not a handle
// is left out (a view that is not an object is empty).
struct DeviceView {
    std::uint64_t foreground = 0;
    std::vector<std::uint64_t> windows;
    bool operator==(const DeviceView&) const = default;
};
struct DeviceViewUpdate {
    DeviceView device;
    bool operator==(const DeviceViewUpdate&) const = default;
};
// seq may be left out (0).
struct InputRequest {
    std::uint64_t seq = 0;
    DisplayInput input;
    bool operator==(const InputRequest&) const = default;
};
// What the daemon reads from a "display" connection, and what the display link reads.
using DisplayReport = std::variant<ScreenPublish, InputHandled>;
using DisplayNotice = std::variant<InputRequest, DeviceViewUpdate>;

// ---- The telephone switch ------------------------------------------------------------------

// The seat's number is the daemon's; a program only needs to see the confirmation.
struct Seated {
    std::uint64_t seat = 0;
    bool operator==(const Seated&) const = default;
};
// The caller's number in UTF-8; nullopt for a withheld one.
struct CallOffer {
    std::int64_t call = 0;
    std::optional<std::string> caller;
    bool operator==(const CallOffer&) const = default;
};
// lines may be left out (0).
struct CallOffered {
    std::int64_t call = 0;
    int lines = 0;
    bool handled = false;
    bool operator==(const CallOffered&) const = default;
};

// ---- JSON forms ----------------------------------------------------------------------------
// Written for nlohmann::json; from_json throws nlohmann::json::exception on a message it refuses,
// which only ParseMessage and FromJson below see.

void to_json(nlohmann::json& j, const Hello& m);
void from_json(const nlohmann::json& j, Hello& m);
void to_json(nlohmann::json& j, const VerifyRequest& m);
void from_json(const nlohmann::json& j, VerifyRequest& m);
void to_json(nlohmann::json& j, const LassVerify& m);
void from_json(const nlohmann::json& j, LassVerify& m);
void to_json(nlohmann::json& j, const Reload& m);
void from_json(const nlohmann::json& j, Reload& m);
void to_json(nlohmann::json& j, const Reloaded& m);
void from_json(const nlohmann::json& j, Reloaded& m);
void to_json(nlohmann::json& j, const VerifyAnswer& m);
void from_json(const nlohmann::json& j, VerifyAnswer& m);
void to_json(nlohmann::json& j, const HostVerify& m);
void from_json(const nlohmann::json& j, HostVerify& m);
void to_json(nlohmann::json& j, const HostAnswer& m);
void from_json(const nlohmann::json& j, HostAnswer& m);
void from_json(const nlohmann::json& j, LassMessage& m);
void from_json(const nlohmann::json& j, HostMessage& m);
void to_json(nlohmann::json& j, const DisplayInput& m);
void from_json(const nlohmann::json& j, DisplayInput& m);
void to_json(nlohmann::json& j, const ScreenPublish& m);
void from_json(const nlohmann::json& j, ScreenPublish& m);
void to_json(nlohmann::json& j, const InputHandled& m);
void from_json(const nlohmann::json& j, InputHandled& m);
void to_json(nlohmann::json& j, const DeviceView& m);
void from_json(const nlohmann::json& j, DeviceView& m);
void to_json(nlohmann::json& j, const DeviceViewUpdate& m);
void from_json(const nlohmann::json& j, DeviceViewUpdate& m);
void to_json(nlohmann::json& j, const InputRequest& m);
void from_json(const nlohmann::json& j, InputRequest& m);
void from_json(const nlohmann::json& j, DisplayReport& m);
void from_json(const nlohmann::json& j, DisplayNotice& m);
void to_json(nlohmann::json& j, const Seated& m);
void from_json(const nlohmann::json& j, Seated& m);
void to_json(nlohmann::json& j, const CallOffer& m);
void from_json(const nlohmann::json& j, CallOffer& m);
void to_json(nlohmann::json& j, const CallOffered& m);
void from_json(const nlohmann::json& j, CallOffered& m);

// ---- Reading and writing lines -------------------------------------------------------------

// The message in `j`, or nullopt when `j` is not one.
template <class Message>
std::optional<Message> FromJson(const nlohmann::json& j) {
    try {
        return j.get<Message>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The message on a line, or nullopt when the line is not JSON or not that message.
template <class Message>
std::optional<Message> ParseMessage(std::string_view line) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) {
        return std::nullopt;
    }
    return FromJson<Message>(j);
}

// The message as one line (without its break); text that is not UTF-8 is replaced, not refused.
template <class Message>
std::string ToLine(const Message& message) {
    return nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform::device_link
