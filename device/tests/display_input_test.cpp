// The display's input requests as the API reads them: one table of bodies and what each becomes.
#include <gtest/gtest.h>

#include "platform/host/device_messages.h"

namespace handheld::daemon {
namespace {

using platform::device_link::kLongestTypedText;
using platform::device_link::ParseDisplayInput;
using Json = nlohmann::json;

// Each body goes through ParseDisplayInput and is either refused with a reason or must dump to
// exactly the expected JSON. The expected strings list keys alphabetically, since nlohmann's
// default object sorts them. Fields a kind does not use ("extra", a pick's "x", a rotate's "x")
// are dropped. The boundary rows pin the ranges: a pick's item runs from 0 to 2147483647, 1.0 is
// refused like 1.5, and a pick's id of 65536 is refused.
TEST(DisplayInput, EachKindIsCheckedAndKeepsOnlyItsFields) {
    const struct {
        const char* body;
        const char* normal;  // nullptr: refused
    } cases[] = {
        {R"({"kind":"tap","x":12,"y":300,"extra":1})", R"({"kind":"tap","x":12,"y":300})"},
        {R"({"kind":"tap","x":12})", nullptr},
        {R"({"kind":"tap","x":1.5,"y":2})", nullptr},
        {R"({"kind":"tap","x":1,"y":99999999999})", nullptr},
        {R"({"kind":"type","id":1008,"text":"secret1"})",
         R"({"id":1008,"kind":"type","text":"secret1"})"},
        {R"({"kind":"type","text":"abc"})", R"({"kind":"type","text":"abc"})"},
        {R"({"kind":"type","id":"1008","text":"x"})", nullptr},
        {R"({"kind":"type","id":70000,"text":"x"})", nullptr},
        {R"({"kind":"type","id":1008})", nullptr},
        {R"({"kind":"click","id":-1})", R"({"id":-1,"kind":"click"})"},
        {R"({"kind":"click"})", nullptr},
        {R"({"kind":"pick","id":101,"item":2,"x":1})", R"({"id":101,"item":2,"kind":"pick"})"},
        {R"({"kind":"pick","id":101,"item":0})", R"({"id":101,"item":0,"kind":"pick"})"},
        {R"({"kind":"pick","id":101,"item":2147483647})",
         R"({"id":101,"item":2147483647,"kind":"pick"})"},
        {R"({"kind":"pick","id":101,"item":2147483648})", nullptr},
        {R"({"kind":"pick","id":101,"item":-1})", nullptr},
        {R"({"kind":"pick","id":101,"item":"Blue"})", nullptr},
        {R"({"kind":"pick","id":101,"item":1.0})", nullptr},
        {R"({"kind":"pick","id":101})", nullptr},
        {R"({"kind":"pick","item":1})", nullptr},
        {R"({"kind":"pick","id":65536,"item":1})", nullptr},
        {R"({"kind":"menu","item":40003})", R"({"item":40003,"kind":"menu"})"},
        {R"({"kind":"menu","item":"&OK"})", R"({"item":"&OK","kind":"menu"})"},
        {R"({"kind":"menu","item":""})", nullptr},
        {R"({"kind":"menu","item":-3})", nullptr},
        {R"({"kind":"answer","button":"ok"})", R"({"button":"ok","kind":"answer"})"},
        {R"({"kind":"answer","button":7})", R"({"button":7,"kind":"answer"})"},
        {R"({"kind":"answer","button":"OK!"})", nullptr},
        {R"({"kind":"answer","button":0})", nullptr},
        {R"({"kind":"key","key":"enter"})", R"({"key":"enter","kind":"key"})"},
        {R"({"kind":"key","key":"f1"})", nullptr},
        {R"({"kind":"rotate","x":1})", R"({"kind":"rotate"})"},
        {R"({"kind":"swipe"})", nullptr},
        {R"({"kind":7})", nullptr},
        {R"([1,2])", nullptr},
        {"not json", nullptr},
        {"", nullptr},
    };
    // A refused row passes only with no value and a non-empty error, and an accepted row only with
    // a value whose dump matches character for character.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = ParseDisplayInput(c.body);
        if (c.normal == nullptr) {
            // The streamed text is evaluated only when the assertion fails, that is when a value
            // is present, so dereferencing parsed here shows what a wrongly accepted body became.
            ASSERT_FALSE(parsed.has_value()) << Json(*parsed).dump();
            EXPECT_FALSE(parsed.error().empty());
        } else {
            // parsed.error() is likewise read only on failure, when there is no value and so an
            // error to print.
            ASSERT_TRUE(parsed.has_value()) << parsed.error();
            EXPECT_EQ(Json(*parsed).dump(), c.normal);
        }
    }
    // Long text is refused whole, never cut.
    const std::string long_text(kLongestTypedText + 1, 'a');
    // The text is one character over kLongestTypedText, and the whole request is refused rather
    // than accepted with the text shortened.
    EXPECT_FALSE(ParseDisplayInput(R"({"kind":"type","text":")" + long_text + "\"}").has_value());
    EXPECT_FALSE(
        ParseDisplayInput(std::string(R"({"kind":"type","text":"a\u0000b"})")).has_value());
}

}  // namespace
}  // namespace handheld::daemon
