/*
 * Checks that CLSIDFromString takes exactly the braced 38-character form, in either case, and
 * leaves its output untouched otherwise. Also checks that StringFromGUID2 writes the upper-case
 * form with its terminator and that this text reads back to the same id.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/inbox.h"

namespace {

// Preset into each output so that a test can tell whether a failed parse wrote nothing.
constexpr CLSID kSentinel = {
    0xA5A5A5A5, 0xA5A5, 0xA5A5, {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5}};
constexpr CLSID kSuiteRule = {
    0x3AB4C10E, 0x673C, 0x494C, {0x98, 0xA2, 0xCC, 0x2E, 0x91, 0xA4, 0x81, 0x15}};

TEST(ClsidFromString, ReadsTheBracedFormAndLeavesTheOutputAloneOtherwise) {
    struct Case {
        const char16_t* text;
        HRESULT result;
    } cases[] = {
        {u"{3AB4C10E-673C-494c-98A2-CC2E91A48115}", S_OK},  // mixed case, as registered
        {u"{3ab4c10e-673c-494c-98a2-cc2e91a48115}", S_OK},
        {u"3AB4C10E-673C-494c-98A2-CC2E91A48115", CO_E_CLASSSTRING},     // no braces
        {u"{3AB4C10E-673C-494c-98A2-CC2E91A48115", CO_E_CLASSSTRING},    // no closing brace
        {u"{3AB4C10E-673C-494c-98A2-CC2E91A48115}x", CO_E_CLASSSTRING},  // trailing text
        {u"{3AB4C10E-673C-494c-98A2CC2E91A48115}", CO_E_CLASSSTRING},    // a dash missing
        {u"{3AB4C10E-673C-494c-98A2-CC2E91A4811}", CO_E_CLASSSTRING},    // a digit short
        {u"{3AB4C10G-673C-494c-98A2-CC2E91A48115}", CO_E_CLASSSTRING},   // not hexadecimal
        {u"{+AB4C10E-673C-494c-98A2-CC2E91A48115}", CO_E_CLASSSTRING},
        {u"", CO_E_CLASSSTRING},
        {u"{", CO_E_CLASSSTRING},
    };
    for (const Case& c : cases) {
        // Narrows each UTF-16 unit to a char for the trace; every case text is ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        CLSID clsid = kSentinel;
        EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.result);
        EXPECT_TRUE(clsid == (c.result == S_OK ? kSuiteRule : kSentinel));
    }
    CLSID clsid = kSentinel;
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
    EXPECT_TRUE(clsid == kSentinel);
    EXPECT_EQ(CLSIDFromString(u"{3AB4C10E-673C-494c-98A2-CC2E91A48115}", nullptr), E_INVALIDARG);
}

TEST(StringFromGuid2, WritesTheUpperCaseFormThatReadsBack) {
    WCHAR text[40];
    std::fill(std::begin(text), std::end(text), u'#');
    // 38 units would hold the characters but not the terminator, so the call refuses and text[0]
    // keeps its mark.
    EXPECT_EQ(StringFromGUID2(kSuiteRule, text, 38), 0);  // no room for the terminator
    EXPECT_EQ(text[0], u'#');
    ASSERT_EQ(StringFromGUID2(kSuiteRule, text, 40), 39);
    EXPECT_EQ(std::u16string(text), u"{3AB4C10E-673C-494C-98A2-CC2E91A48115}");
    // Exactly 39 units are written: the 38 characters and the terminator.
    EXPECT_EQ(text[39], u'#');
    CLSID back = kSentinel;
    // Reads back to kSuiteRule even though this text has 494C where the registered form has 494c.
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_TRUE(back == kSuiteRule);
}

}  // namespace
