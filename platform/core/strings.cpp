/*
 * Implements Win32 string calls over 16-bit WCHAR text: length, ordinal and ASCII case-insensitive
 * comparison, bounded copy, and UTF-8 conversion. WideCharToMultiByte and MultiByteToWideChar
 * check their arguments and convert into a std::string or std::u16string. CopyConverted then
 * applies the Win32 buffer protocol. Invalid input in either direction becomes U+FFFD, not an
 * error.
 */
#include "platform/host/strings.h"

#include <algorithm>

int lstrlenW(LPCWSTR text) {
    if (text == nullptr) {
        return 0;
    }
    int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

namespace {

// A null pointer compares as the empty string. The result is the difference of the first pair of
// folded units that differ, so "ab" against "ac" gives 'b' - 'c', which is -1.
template <typename Fold>
int Compare(LPCWSTR a, LPCWSTR b, Fold fold) {
    const WCHAR empty = 0;
    if (a == nullptr)
        a = &empty;
    if (b == nullptr)
        b = &empty;
    for (;; ++a, ++b) {
        const int ca = fold(*a);
        const int cb = fold(*b);
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

}  // namespace

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    return Compare(a, b, [](WCHAR c) { return static_cast<int>(c); });
}

// Folding maps only a to z onto A to Z, so '_' sorts after letters: "a" against "_" gives 0x41 -
// 0x5F.
int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    return Compare(a, b, [](WCHAR c) { return static_cast<int>(platform::FoldCase(c)); });
}

// Copies at most max - 1 units and always terminates dest when max is positive. A null src gives
// an empty string.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max) {
    if (dest == nullptr || max <= 0) {
        return dest;
    }
    int i = 0;
    for (; src != nullptr && i < max - 1 && src[i] != 0; ++i) {
        dest[i] = src[i];
    }
    dest[i] = 0;
    return dest;
}

namespace platform {

char16_t FoldCase(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    return std::ranges::equal(a, b,
                              [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // cp starts as U+FFFD, and extra counts the continuation bytes the lead byte announces. An
        // extra of -1 marks a byte that cannot start a sequence.
        char32_t cp = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            extra = -1;
        }
        ++p;
        // A bad lead byte, or a sequence cut off by the end, gives one U+FFFD and resumes at the
        // next byte.
        if (extra < 0 || end - p < extra) {
            out.push_back(0xFFFD);
            continue;
        }
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // p was not moved past the continuation bytes, so the byte that broke the sequence is read
        // again as a new lead.
        if (!ok) {
            out.push_back(0xFFFD);
            continue;
        }
        p += extra;
        // Encoded surrogates and values above U+10FFFF become U+FFFD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = 0xFFFD;
        }
        // Above the BMP a surrogate pair is written. For U+1F600, subtracting 0x10000 leaves
        // 0xF600, which gives 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed by a low one is combined. A lone surrogate of either kind
        // is written as U+FFFD, which is the bytes EF BF BD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform

namespace {

// Copies a converted text to the caller's buffer the way both conversions answer: the size needed
// when asked, 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <typename Char, typename Text>
int CopyConverted(const Text& converted, Char* out, int out_size) {
    // With out_size 0, only the needed size is returned. Otherwise the whole text is copied or
    // nothing is, and a successful copy leaves the last error unchanged.
    const int needed = static_cast<int>(converted.size());
    if (out_size == 0) {
        return needed;
    }
    if (needed > out_size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), out);
    return needed;
}

// The input of a conversion as a view; -1 takes the terminator too.
template <typename Char>
std::basic_string_view<Char> InputText(const Char* text, int length) {
    if (length == -1) {
        // With -1 the terminator is converted too and counted in the answer, so "hi" needs 3.
        return std::basic_string_view<Char>(text, std::char_traits<Char>::length(text) + 1);
    }
    return std::basic_string_view<Char>(text, static_cast<std::size_t>(length));
}

}  // namespace

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, char* out,
                        int out_size, const char* default_char, BOOL* used_default_char) {
    // Only UTF-8 with no flags and no default character is handled. Anything else, a zero length,
    // or a null out with a nonzero size fails with ERROR_INVALID_PARAMETER.
    if (code_page != CP_UTF8 || flags != 0 || text == nullptr || length == 0 || length < -1 ||
        out_size < 0 || (out == nullptr && out_size != 0) || default_char != nullptr ||
        used_default_char != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CopyConverted(platform::Utf16ToUtf8(InputText(text, length)), out, out_size);
}

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int length, LPWSTR out,
                        int out_size) {
    if (code_page != CP_UTF8 || flags != 0 || text == nullptr || length == 0 || length < -1 ||
        out_size < 0 || (out == nullptr && out_size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CopyConverted(platform::Utf8ToUtf16(InputText(text, length)), out, out_size);
}
