// The device socket's messages: each one's exact line on the wire, read back to the same value;
// the lenient fields the programs always allowed; and lines that are not the message, refused
// without a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/device_messages.h"

namespace platform::device_link {
namespace {

using Json = nlohmann::json;

// A GUID with every part distinct, so that a part read into the wrong place shows.
constexpr GUID kEvent = {
    0x5B2E7D41, 0x3C9A, 0x4F0E, {0x9D, 0x61, 0x0A, 0x7C, 0x2B, 0x84, 0xE5, 0x13}};
// kEvent's eleven parts in order (Data1, Data2, Data3 and the eight bytes of Data4), each written
// as a decimal number in a JSON array.
constexpr char kEventJson[] = "[1529773377,15514,20238,157,97,10,124,43,132,229,19]";

// Sets every field, including a non-ASCII text that the pinned JSON carries as unescaped UTF-8 and
// a window handle written as its integer value.
VerifyRequest FullRequest() {
    VerifyRequest request;
    request.event = kEvent;
    request.has_event = true;
    request.display_text = u"Gerät";
    // 0x1230010 appears in the JSON as 19070992, the same value in decimal.
    request.parent = reinterpret_cast<HWND>(std::uintptr_t{0x1230010});
    request.options = 3;
    return request;
}
// Keys come out in alphabetical order, because nlohmann::json keeps an object's keys sorted by
// default; every pinned JSON string in this file follows that order.
const std::string kFullRequestJson =
    std::string(R"({"event":)") + kEventJson + R"(,"options":3,"parent":19070992,"text":"Gerät"})";
// With no event and an empty text, both fields are written as null rather than left out, while
// parent and options appear as 0.
const std::string kEmptyRequestJson = R"({"event":null,"options":0,"parent":0,"text":null})";

// One message: what it writes, and whether its line reads back as the same value.
struct Case {
    std::string name;
    // The pinned text, exactly as expected on the wire.
    std::string line;
    // What ToLine produced for the value.
    std::string written;
    // True only when the pinned text parses as Message and equals the value, so a text that parses
    // to a different value also fails.
    bool reads_back;
};

template <class Message>
Case Pin(std::string name, const Message& value, std::string line) {
    // Both directions are worked out here, while the cases array is built; the test body only
    // compares the stored results.
    const auto read = ParseMessage<Message>(line);
    return Case{std::move(name), line, ToLine(value), read.has_value() && *read == value};
}

// A line read as `Message`: whether it reads as `expected`.
struct Reading {
    std::string name;
    // Parsing is deferred into this function so that it runs under the test's SCOPED_TRACE. The
    // text and the expected value are captured by value, so the Reading outlives the arguments.
    std::function<bool()> reads_as_expected;
};

// Succeeds only if the text parses as Message and the result equals expected.
template <class Message>
Reading Read(std::string name, std::string line, Message expected) {
    return Reading{std::move(name), [line, expected] {
                       const auto read = ParseMessage<Message>(line);
                       return read.has_value() && *read == expected;
                   }};
}

// Passes exactly when the text does not parse as Message at all, so no expected value is needed.
template <class Message>
Reading Refuse(std::string name, std::string line) {
    return Reading{std::move(name), [line] { return !ParseMessage<Message>(line).has_value(); }};
}

TEST(DeviceMessages, EachMessageHasItsLineAndReadsBack) {
    // Absence is written in two ways: a missing error or control id is left out, while a withheld
    // caller is written as null. Menu items and answer buttons take a number or a text, and each
    // keeps its JSON type. LassVerify and HostVerify embed a request's JSON whole under verify, so
    // their lines contain kFullRequestJson and kEmptyRequestJson verbatim.
    const Case cases[] = {
        Pin("hello lass", Hello{Role::kLass, 42, "Zadedodu.exe"},
            R"({"hello":"lass","pid":42,"program":"Zadedodu.exe"})"),
        Pin("hello host", Hello{Role::kHost, 1, "lasshost.exe"},
            R"({"hello":"host","pid":1,"program":"lasshost.exe"})"),
        Pin("hello display", Hello{Role::kDisplay, 2, "tarvel.exe"},
            R"({"hello":"display","pid":2,"program":"tarvel.exe"})"),
        Pin("hello line", Hello{Role::kLine, 3, "?"}, R"({"hello":"line","pid":3,"program":"?"})"),
        Pin("hello query", Hello{Role::kQuery, 4, "x"},
            R"({"hello":"query","pid":4,"program":"x"})"),
        Pin("verify request", FullRequest(), kFullRequestJson),
        Pin("verify request without event or text", VerifyRequest{}, kEmptyRequestJson),
        Pin("lass verify", LassVerify{Json(FullRequest())},
            R"({"verify":)" + kFullRequestJson + "}"),
        Pin("reload", Reload{}, R"({"reload":true})"),
        Pin("reloaded", Reloaded{}, R"({"ok":true})"),
        Pin("verify answer yes", VerifyAnswer{1, 0}, R"({"error":0,"result":1})"),
        Pin("verify answer no", VerifyAnswer{0, 1223}, R"({"error":1223,"result":0})"),
        Pin("host verify", HostVerify{7, Json(VerifyRequest{})},
            R"({"id":7,"verify":)" + kEmptyRequestJson + "}"),
        Pin("host answer", HostAnswer{7, 0, 5}, R"({"error":5,"id":7,"result":0})"),
        Pin("screen", ScreenPublish{Json{{"width", 240}}, "OK\n"},
            R"({"screen":{"width":240},"text":"OK\n"})"),
        Pin("handled", InputHandled{3, std::nullopt}, R"({"handled":3})"),
        Pin("handled with error", InputHandled{4, "no window is in front"},
            R"({"error":"no window is in front","handled":4})"),
        Pin("device view", DeviceView{5, {5, 6}}, R"({"foreground":5,"windows":[5,6]})"),
        Pin("device view update", DeviceViewUpdate{DeviceView{}},
            R"({"device":{"foreground":0,"windows":[]}})"),
        Pin("input request", InputRequest{9, TapInput{1, 2}},
            R"({"input":{"kind":"tap","x":1,"y":2},"seq":9})"),
        Pin("tap", DisplayInput{TapInput{-3, 300}}, R"({"kind":"tap","x":-3,"y":300})"),
        Pin("type into a control", DisplayInput{TypeInput{1008, "pw"}},
            R"({"id":1008,"kind":"type","text":"pw"})"),
        Pin("type into the focus", DisplayInput{TypeInput{std::nullopt, "pw"}},
            R"({"kind":"type","text":"pw"})"),
        Pin("click", DisplayInput{ClickInput{1}}, R"({"id":1,"kind":"click"})"),
        Pin("pick", DisplayInput{PickInput{101, 2}}, R"({"id":101,"item":2,"kind":"pick"})"),
        Pin("menu by id", DisplayInput{MenuInput{40003}}, R"({"item":40003,"kind":"menu"})"),
        Pin("menu by label", DisplayInput{MenuInput{"&OK"}}, R"({"item":"&OK","kind":"menu"})"),
        Pin("answer by name", DisplayInput{AnswerInput{"yes"}},
            R"({"button":"yes","kind":"answer"})"),
        Pin("answer by id", DisplayInput{AnswerInput{7}}, R"({"button":7,"kind":"answer"})"),
        Pin("key", DisplayInput{KeyInput{"escape"}}, R"({"key":"escape","kind":"key"})"),
        Pin("rotate", DisplayInput{RotateInput{}}, R"({"kind":"rotate"})"),
        Pin("seated", Seated{1}, R"({"seated":1})"),
        Pin("offer", CallOffer{12, "+15551234"}, R"({"caller":"+15551234","offer":12})"),
        Pin("withheld offer", CallOffer{13, std::nullopt}, R"({"caller":null,"offer":13})"),
        Pin("offered", CallOffered{12, 2, true}, R"({"handled":true,"lines":2,"offered":12})"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks writing; reads_back, worked out in Pin, checks reading.
        EXPECT_EQ(c.written, c.line);
        EXPECT_TRUE(c.reads_back);
    }
}

// The role types (LassMessage, HostMessage, DisplayReport, DisplayNotice) choose their alternative
// by which key the object holds. reload is recognised by its key alone, whatever its value.
TEST(DeviceMessages, ReadsWhatEachRoleMaySendAndTheFieldsLeftOut) {
    // Optional fields of the wrong type read as absent instead of refusing the line: "text":5
    // gives an empty request, "caller":7 a withheld caller, and "seated":"yes" a seat of 0. A
    // Hello with only its role gets pid 0 and program "?". A view that is not an object reads as
    // an empty view. The window list keeps only valid handles, so [0,"a",3,-4] yields {3}.
    const Reading readings[] = {
        // Which message of a role a line is.
        Read("lass reload", R"({"reload":true})", LassMessage{Reload{}}),
        Read("lass reload of any value", R"({"reload":0})", LassMessage{Reload{}}),
        Read("lass verify", R"({"verify":{"x":1}})", LassMessage{LassVerify{Json{{"x", 1}}}}),
        Read("host reload", R"({"reload":true})", HostMessage{Reload{}}),
        Read("host verify of anything", R"({"id":2,"verify":"?"})",
             HostMessage{HostVerify{2, Json("?")}}),
        Read("display screen", R"({"screen":{},"text":"t"})",
             DisplayReport{ScreenPublish{Json::object(), "t"}}),
        Read("display handled", R"({"handled":8})", DisplayReport{InputHandled{8, std::nullopt}}),
        Read("link input", R"({"input":{"kind":"rotate"},"seq":1})",
             DisplayNotice{InputRequest{1, RotateInput{}}}),
        Read("link view", R"({"device":{"foreground":9,"windows":[9]}})",
             DisplayNotice{DeviceViewUpdate{DeviceView{9, {9}}}}),
        // Fields that may be left out, or that read as left out.
        Read("hello alone", R"({"hello":"display"})", Hello{Role::kDisplay, 0, "?"}),
        Read("request of nothing", "{}", VerifyRequest{}),
        Read("request fields of other types", R"({"text":5,"parent":-1,"options":"x"})",
             VerifyRequest{}),
        Read("answer without error", R"({"result":1})", VerifyAnswer{1, 0}),
        Read("host answer alone", R"({"id":3})", HostAnswer{3, 0, 0}),
        Read("screen without text", R"({"screen":{}})", ScreenPublish{Json::object(), ""}),
        Read("error not a text", R"({"handled":2,"error":5})", InputHandled{2, std::nullopt}),
        Read("view not an object", "[1]", DeviceView{}),
        Read("view of non-handles", R"({"foreground":"x","windows":[0,"a",3,-4]})",
             DeviceView{0, {3}}),
        Read("input without seq", R"({"input":{"kind":"rotate"}})", InputRequest{0, RotateInput{}}),
        Read("seat of any value", R"({"seated":"yes"})", Seated{0}),
        Read("caller not a text", R"({"offer":3,"caller":7})", CallOffer{3, std::nullopt}),
        Read("offered alone", R"({"offered":3})", CallOffered{3, 0, false}),
        Read("handled not a flag", R"({"offered":3,"lines":1,"handled":"y"})",
             CallOffered{3, 1, false}),
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.reads_as_expected());
    }
}

TEST(DeviceMessages, RefusesLinesThatAreNotTheMessage) {
    // Leniency stops where a field is required or a number is out of range. A pid given as text
    // refuses the Hello even though pid may be left out. The event must be a list of eleven
    // non-negative numbers, ids and seqs may not be negative, and offered must be whole. An input
    // is refused for an unknown kind or for a missing field of its kind.
    const Reading refusals[] = {
        Refuse<Hello>("not JSON", "hello"),
        Refuse<Hello>("empty line", ""),
        Refuse<Hello>("not an object", R"(["lass"])"),
        Refuse<Hello>("no role", R"({"pid":1})"),
        Refuse<Hello>("role not a text", R"({"hello":7})"),
        Refuse<Hello>("unknown role", R"({"hello":"printer"})"),
        Refuse<Hello>("pid not a number", R"({"hello":"lass","pid":"1"})"),
        Refuse<VerifyRequest>("request not an object", "[]"),
        Refuse<VerifyRequest>("event too short", R"({"event":[1,2,3]})"),
        Refuse<VerifyRequest>("event not a list", R"({"event":"wake"})"),
        Refuse<VerifyRequest>("event of a negative part",
                              R"({"event":[1,2,3,4,5,6,7,8,9,10,-11]})"),
        Refuse<LassVerify>("verify not an object", R"({"verify":1})"),
        Refuse<LassMessage>("neither verify nor reload", R"({"ping":1})"),
        Refuse<LassMessage>("not an object", "1"),
        Refuse<Reload>("no reload", "{}"),
        Refuse<Reloaded>("no ok", "{}"),
        Refuse<VerifyAnswer>("no result", R"({"error":0})"),
        Refuse<VerifyAnswer>("result not a number", R"({"result":"yes"})"),
        Refuse<HostMessage>("verify without id", R"({"verify":{}})"),
        Refuse<HostVerify>("negative id", R"({"verify":{},"id":-1})"),
        Refuse<HostAnswer>("no id", R"({"result":1})"),
        Refuse<HostAnswer>("id not a number", R"({"id":"1","result":1})"),
        Refuse<HostAnswer>("error not a number", R"({"id":1,"error":"x"})"),
        Refuse<ScreenPublish>("screen not an object", R"({"screen":[]})"),
        Refuse<ScreenPublish>("text not a text", R"({"screen":{},"text":5})"),
        Refuse<InputHandled>("negative seq", R"({"handled":-1})"),
        Refuse<DisplayReport>("neither screen nor handled", R"({"text":"x"})"),
        Refuse<InputRequest>("input of an unknown kind", R"({"input":{"kind":"swipe"},"seq":1})"),
        Refuse<InputRequest>("input missing a field", R"({"input":{"kind":"tap","x":1}})"),
        Refuse<InputRequest>("seq not a number", R"({"input":{"kind":"rotate"},"seq":"1"})"),
        Refuse<DisplayNotice>("neither input nor view", R"({"seq":1})"),
        Refuse<DeviceViewUpdate>("no view", R"({"foreground":1})"),
        Refuse<DisplayInput>("input not an object", R"("tap")"),
        Refuse<Seated>("no seat", "{}"),
        Refuse<CallOffer>("offer not a number", R"({"offer":"1"})"),
        Refuse<CallOffer>("no offer", R"({"caller":"+1555"})"),
        Refuse<CallOffered>("offered not whole", R"({"offered":1.5})"),
        Refuse<CallOffered>("lines not a number", R"({"offered":1,"lines":"2"})"),
    };
    // Each entry reports success when the parse failed, so a failure here names a text that was
    // accepted.
    for (const Reading& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.reads_as_expected());
    }
}

TEST(DeviceMessages, NamesOfButtonsAndKeys) {
    // Names match case-sensitively in lowercase: "OK" finds no button, and "f1" is not among the
    // key names.
    EXPECT_EQ(FindButtonName("ok"), ButtonName::kOk);
    EXPECT_EQ(FindButtonName("ignore"), ButtonName::kIgnore);
    EXPECT_EQ(FindButtonName("OK"), std::nullopt);
    EXPECT_EQ(FindKeyName("enter"), KeyName::kEnter);
    EXPECT_EQ(FindKeyName("backspace"), KeyName::kBackspace);
    EXPECT_EQ(FindKeyName("f1"), std::nullopt);
}

}  // namespace
}  // namespace platform::device_link
