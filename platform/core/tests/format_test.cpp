// wsprintfW and StringCchPrintfW: conversions as a table, then the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/strings.h"

namespace {

// Formats into a buffer filled with '#' so that a missing terminator would show as stray '#'
// characters. It checks that the count returned equals the length of what was written. The 1100
// slots leave room above the 1024-character cap.
template <typename... Args>
std::u16string Fmt(const char16_t* format, Args... args) {
    WCHAR out[1100];
    std::fill(std::begin(out), std::end(out), u'#');
    const int n = wsprintfW(out, format, args...);
    EXPECT_EQ(n, lstrlenW(out));
    return out;
}

// Each row is formatted when the array is built, and the loop compares afterwards. %hd keeps 16
// bits, so 70000 becomes 70000 - 65536 = 4464. A '-' flag overrides '0', so [%-05d] pads with
// blanks. An unknown conversion such as %q, and a lone trailing %, are copied as they stand. %S
// and %hs take narrow strings.
TEST(Format, ConversionsFlagsAndWidths) {
    const struct {
        std::u16string got;
        const char16_t* expected;
    } cases[] = {
        {Fmt(u"plain"), u"plain"},
        {Fmt(u"%s and %s", u"wide", u"text"), u"wide and text"},
        {Fmt(u"%S", "narrow"), u"narrow"},
        {Fmt(u"%hs|%ls", "h", u"l"), u"h|l"},
        {Fmt(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {Fmt(u"%d %i", -42, 7), u"-42 7"},
        {Fmt(u"%d", INT32_MIN), u"-2147483648"},
        {Fmt(u"%u", 4294967295u), u"4294967295"},
        {Fmt(u"%ld", static_cast<std::int32_t>(-5)), u"-5"},
        {Fmt(u"%I64d %lld", static_cast<long long>(-1) << 40, 123456789012LL),
         u"-1099511627776 123456789012"},
        {Fmt(u"%hd", 70000), u"4464"},
        {Fmt(u"%x %X", 0xbeefu, 0xbeefu), u"beef BEEF"},
        {Fmt(u"%08X", 0x1234u), u"00001234"},
        {Fmt(u"%c%c", u'O', u'K'), u"OK"},
        {Fmt(u"%C", 'n'), u"n"},
        {Fmt(u"100%%"), u"100%"},
        {Fmt(u"[%5d]", 42), u"[   42]"},
        {Fmt(u"[%-5d]", 42), u"[42   ]"},
        {Fmt(u"[%05d]", -42), u"[-0042]"},
        {Fmt(u"[%-05d]", 42), u"[42   ]"},
        {Fmt(u"[%.3d]", 7), u"[007]"},
        {Fmt(u"[%6.3d]", 7), u"[   007]"},
        {Fmt(u"[%02d:%02d]", 9, 5), u"[09:05]"},
        {Fmt(u"[%8s]", u"ab"), u"[      ab]"},
        {Fmt(u"[%-8s]", u"ab"), u"[ab      ]"},
        {Fmt(u"[%.2s]", u"abcdef"), u"[ab]"},
        {Fmt(u"%q stays"), u"%q stays"},
        {Fmt(u"trailing %"), u"trailing %"},
        {Fmt(u"%s: DEBUGCHK failed in file %s at line %d \r\n", u"Unknown", u"enroll", 71),
         u"Unknown: DEBUGCHK failed in file enroll at line 71 \r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// A 3000-character argument is cut to 1023 characters, with the terminator at index 1023, so
// exactly 1024 slots are used. Index 1024 still holds the '#' fill.
TEST(Format, WsprintfStopsAt1024Characters) {
    std::u16string long_text(3000, u'x');
    WCHAR out[1100];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(wsprintfW(out, u"%s", long_text.c_str()), 1023);
    EXPECT_EQ(out[1023], 0);
    EXPECT_EQ(out[1024], u'#');
}

// The size counts the terminator. With 8, "n=12345" (7 characters) fits exactly. With 7, six
// characters are kept and the call reports STRSAFE_E_INSUFFICIENT_BUFFER. With 1, only the
// terminator fits. Padding is cut like any other output, so %05d in 4 slots keeps "000".
TEST(Format, BoundedFormattingNeverOverrunsAndReportsTruncation) {
    const struct {
        std::size_t size;
        const char16_t* format;
        int value;
        HRESULT result;
        const char16_t* text;
    } cases[] = {
        {16, u"n=%d", 12345, S_OK, u"n=12345"},
        {8, u"n=%d", 12345, S_OK, u"n=12345"},  // exactly fits with its terminator
        {7, u"n=%d", 12345, STRSAFE_E_INSUFFICIENT_BUFFER, u"n=1234"},
        {1, u"n=%d", 12345, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
        {4, u"%05d", 1, STRSAFE_E_INSUFFICIENT_BUFFER, u"000"},
        {3, u"%-6d|", 1, STRSAFE_E_INSUFFICIENT_BUFFER, u"1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR out[32];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(StringCchPrintfW(out, c.size, c.format, c.value), c.result);
        EXPECT_EQ(std::u16string(out), c.text);
        EXPECT_EQ(out[c.size], u'#');  // nothing written past the buffer
    }
    // A zero size, a null buffer or a size above STRSAFE_MAX_CCH is refused. For the zero size,
    // the buffer is checked to be untouched.
    WCHAR out[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(StringCchPrintfW(out, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(out[0], u'#');
    EXPECT_EQ(StringCchPrintfW(nullptr, 4, u"x"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchPrintfW(out, STRSAFE_MAX_CCH + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);
}

}  // namespace
