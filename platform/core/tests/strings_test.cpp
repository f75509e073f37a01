/*
 * Tests the host's Win32-style string functions. It covers length and comparison with null read as
 * empty, a bounded copy that always terminates, and UTF-8/UTF-16 round trips with damaged input
 * replaced by U+FFFD. It also covers the CP_UTF8 code-page conversions: sizes, short buffers, the
 * last error, and arguments that are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/host/strings.h"

namespace {

// Null reads as the empty string in both length and comparison. Without folding, the signs follow
// plain code-unit order: "Yes" sorts before "yes" because 'Y' (0x59) is below 'y' (0x79), and
// "Software" sorts after "SOFTWARE" because 'o' (0x6F) is above 'O' (0x4F).
TEST(Strings, LengthAndComparison) {
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u""), 0);
    EXPECT_EQ(lstrlenW(u"yes"), 3);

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
    // Reduces any result to -1, 0 or 1, since only the sign of a comparison is checked.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.sign);
        EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.isign);
    }
}

// The max counts the terminator: with 4, three characters and a NUL fill buf[0..3]. A null source
// leaves an empty string.
TEST(Strings, CopyAlwaysTerminatesWithinBuffer) {
    WCHAR buf[6];
    std::fill(std::begin(buf), std::end(buf), u'#');
    lstrcpynW(buf, u"TarvelSecurity", 4);
    EXPECT_EQ(std::u16string_view(buf), u"Tar");
    EXPECT_EQ(buf[4], u'#');  // nothing written past max
    lstrcpynW(buf, u"no", 6);
    EXPECT_EQ(std::u16string_view(buf), u"no");
    lstrcpynW(buf, nullptr, 6);
    EXPECT_EQ(buf[0], 0);
}

// The round trips cover empty text, ASCII, a two-byte é, a three-byte € and a character outside
// the BMP, which is a surrogate pair in UTF-16. The byte 0xFF becomes one U+FFFD. A cut three-byte
// sequence gives two replacements, and a lone surrogate encodes as the replacement character.
TEST(Strings, Utf8RoundTripAndDamage) {
    const std::u16string texts[] = {u"", u"plain", u"caf\u00e9", u"\u20ac 5", u"\U0001F512 lock"};
    for (const auto& t : texts) {
        EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(t)), t);
    }
    EXPECT_EQ(platform::Utf8ToUtf16("a\xff"
                                    "b"),
              u"a\uFFFDb");
    EXPECT_EQ(platform::Utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD");  // cut sequence
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");
}

// WideCharToMultiByte and MultiByteToWideChar with CP_UTF8: sizes asked for, buffers too small,
// the terminator with a length of -1, and the arguments refused. Output buffers are filled with a
// sentinel so that what a call must not write is checked too, and so is the last error.
TEST(Strings, CodePageConversionsFollowTheirContract) {
    constexpr char kSentinel = '#';
    // Sizes follow from UTF-8 byte counts: "café" is c, a and f at one byte each plus é at two, so
    // 5 bytes. A length of -1 adds the terminator, giving 6; a length of 4 gives 5. With only 5
    // bytes of room for 6, the call fails. A zero length is refused rather than converting
    // nothing.
    struct Case {
        const char* name;
        UINT code_page;
        LPCWSTR text;
        int length;
        int out_size;
        int result;
        const char* written;  // the bytes written, when result > 0 and out_size > 0
        DWORD error;          // the last error when result is 0
    } cases[] = {
        {"size asked, terminator", CP_UTF8, u"caf\u00e9", -1, 0, 6, nullptr, 0},
        {"size asked, counted", CP_UTF8, u"caf\u00e9", 4, 0, 5, nullptr, 0},
        {"converted with terminator", CP_UTF8, u"caf\u00e9", -1, 8, 6, "caf\xc3\xa9", 0},
        {"exact fit", CP_UTF8, u"ab", 2, 2, 2, "ab", 0},
        {"surrogate pair", CP_UTF8, u"\U0001F512", 2, 8, 4, "\xf0\x9f\x94\x92", 0},
        {"lone surrogate", CP_UTF8, u"\xD800", 1, 8, 3, "\xef\xbf\xbd", 0},
        {"one byte short", CP_UTF8, u"caf\u00e9", -1, 5, 0, nullptr, ERROR_INSUFFICIENT_BUFFER},
        {"zero length", CP_UTF8, u"abc", 0, 8, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"null text", CP_UTF8, nullptr, -1, 8, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"other code page", 1252, u"abc", -1, 8, 0, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[8];
        std::fill(std::begin(out), std::end(out), kSentinel);
        // Seeding the last error shows whether a call set it. A failure must overwrite it, and a
        // success must leave 12345.
        SetLastError(12345);
        // An out_size of 0 passes a null buffer, which is the size-query form.
        const int result =
            WideCharToMultiByte(c.code_page, 0, c.text, c.length, c.out_size > 0 ? out : nullptr,
                                c.out_size, nullptr, nullptr);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(GetLastError(), c.error);
        } else {
            EXPECT_EQ(GetLastError(), 12345u);
        }
        if (c.written != nullptr) {
            // With a length of -1 the terminator is among the bytes written, so one more byte is
            // compared. The byte after must still be the sentinel.
            const std::size_t n = std::strlen(c.written) + (c.length == -1 ? 1 : 0);
            EXPECT_EQ(std::string(out, n), std::string(c.written, n));
            EXPECT_EQ(out[n], kSentinel);
        } else if (c.out_size == 0) {
            EXPECT_EQ(out[0], kSentinel);
        }
    }

    // A default character has no meaning for UTF-8.
    BOOL used = FALSE;
    char out[8];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, out, 8, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, out, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// "café" is 5 UTF-8 bytes but 4 UTF-16 units, so the count with -1 is 5, including the terminator.
// Three units cannot hold "abcd", giving ERROR_INSUFFICIENT_BUFFER. Nonzero flags (1 here) are
// refused with ERROR_INVALID_PARAMETER.
TEST(Strings, MultiByteToWideCharConvertsUtf8) {
    constexpr WCHAR kSentinel = u'#';
    WCHAR out[8];
    std::fill(std::begin(out), std::end(out), kSentinel);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xc3\xa9", -1, nullptr, 0), 5);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xc3\xa9", -1, out, 8), 5);
    EXPECT_EQ(std::u16string_view(out), u"caf\u00e9");
    EXPECT_EQ(out[5], kSentinel);

    std::fill(std::begin(out), std::end(out), kSentinel);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xff", 2, out, 8), 2);  // damage is U+FFFD
    EXPECT_EQ(std::u16string_view(out, 2), u"a\uFFFD");
    EXPECT_EQ(out[2], kSentinel);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", 4, out, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 1, "abcd", 4, out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
