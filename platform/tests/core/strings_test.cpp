/*
 * Checks the wide-string helpers: length and comparison with null and case folding, bounded
 * copying, and UTF-8/UTF-16 conversion that replaces damaged input.
 */
#include <gtest/gtest.h>

#include "platform/strings.h"

namespace {

TEST(Strings, LengthAndComparison) {
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u""), 0);
    EXPECT_EQ(lstrlenW(u"yes"), 3);

    // The cases expect null to equal the empty string, and case-sensitive comparison to put "Yes"
    // before "yes".
    struct Case {
        LPCWSTR a;
        LPCWSTR b;
        int sign;   // lstrcmpW
        int isign;  // lstrcmpiW
    } cases[] = {
        {u"yes", u"yes", 0, 0},       {u"Yes", u"yes", -1, 0}, {u"yes ", u"yes", 1, 1},
        {u"", u"no", -1, -1},         {nullptr, u"", 0, 0},    {u"Software", u"SOFTWARE", 1, 0},
        {u"\u00e9", u"\u00c9", 1, 1},  // only ASCII letters fold
    };
    // Only the sign of a comparison result is checked, so each result is reduced to -1, 0 or 1
    // first.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.sign);
        EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.isign);
    }
}

TEST(Strings, CopyAlwaysTerminatesWithinBuffer) {
    WCHAR buf[6];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // With max 4, three characters and a terminator are written, giving "Tar"; buf[4] and beyond
    // keep their '#'.
    lstrcpynW(buf, u"TarvelSecurity", 4);
    EXPECT_EQ(std::u16string_view(buf), u"Tar");
    EXPECT_EQ(buf[4], u'#');  // nothing written past max
    lstrcpynW(buf, u"no", 6);
    EXPECT_EQ(std::u16string_view(buf), u"no");
    lstrcpynW(buf, nullptr, 6);
    EXPECT_EQ(buf[0], 0);
}

TEST(Strings, Utf8RoundTripAndDamage) {
    const std::u16string texts[] = {u"", u"plain", u"caf\u00e9", u"\u20ac 5", u"\U0001F512 lock"};
    for (const auto& t : texts) {
        EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(t)), t);
    }
    // An invalid byte becomes one U+FFFD, and the bytes around it still convert.
    EXPECT_EQ(platform::Utf8ToUtf16("a\xff"
                                    "b"),
              u"a\uFFFDb");
    EXPECT_EQ(platform::Utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD");  // cut sequence
    // A lone high surrogate is encoded as the UTF-8 replacement character.
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");
}

}  // namespace
