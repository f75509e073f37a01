// wsprintfW and StringCchPrintfW: one formatter writing into a bounded buffer.
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <cstdio>

#include "platform/strings.h"

namespace {

// Collects output up to `capacity - 1` characters and remembers whether anything was cut.
class Sink {
  public:
    Sink(LPWSTR out, std::size_t capacity) : out_(out), capacity_(capacity) {}

    // Keeps one slot free for Finish's terminator: with capacity 4, three characters are stored
    // and every later one only sets truncated.
    void Put(WCHAR c) {
        if (length_ + 1 < capacity_) {
            out_[length_++] = c;
        } else {
            truncated_ = true;
        }
    }
    void Repeat(WCHAR c, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            Put(c);
    }
    // Put keeps length_ below capacity_, so this write stays in bounds whenever capacity is at
    // least 1.
    std::size_t Finish() {
        out_[length_] = 0;
        return length_;
    }
    bool truncated() const { return truncated_; }

  private:
    LPWSTR out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};

// Holds the parsed flags of one % conversion. has_precision is kept apart from precision, so an
// explicit .0 differs from no precision at all.
struct Conversion {
    bool left = false;
    bool zero = false;
    std::size_t width = 0;
    bool has_precision = false;
    std::size_t precision = 0;
};

void Pad(Sink& sink, const Conversion& conv, std::size_t length, WCHAR fill) {
    if (conv.width > length)
        sink.Repeat(fill, conv.width - length);
}

// Serves both narrow and wide strings. A null pointer prints (null), which the precision can still
// cut, so %.2s of null gives (n.
template <typename Char>
void PutText(Sink& sink, const Conversion& conv, const Char* text) {
    if (text == nullptr) {
        PutText(sink, conv, "(null)");
        return;
    }
    std::size_t length = 0;
    // The scan stops at the precision, so text need not be terminated within that many characters.
    while (text[length] != 0 && (!conv.has_precision || length < conv.precision))
        ++length;
    if (!conv.left)
        Pad(sink, conv, length, u' ');
    for (std::size_t i = 0; i < length; ++i) {
        // Narrow text is taken as Latin-1, one character per byte, as the handheld's ANSI page.
        sink.Put(static_cast<WCHAR>(static_cast<std::make_unsigned_t<Char>>(text[i])));
    }
    if (conv.left)
        Pad(sink, conv, length, u' ');
}

void PutNumber(Sink& sink, const Conversion& conv, std::uint64_t magnitude, bool negative,
               unsigned base, bool upper) {
    // Any 64-bit value fits in 20 decimal or 16 hex digits, so 24 slots are enough. The do-while
    // prints 0 as one digit, even with precision 0.
    char digits[24];
    std::size_t n = 0;
    do {
        const unsigned d = static_cast<unsigned>(magnitude % base);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        magnitude /= base;
    } while (magnitude != 0);
    // A precision is the least number of digits, and turns the '0' flag off.
    std::size_t zeros = conv.has_precision && conv.precision > n ? conv.precision - n : 0;
    std::size_t length = n + zeros + (negative ? 1 : 0);
    // Zero padding goes between the sign and the digits. For -42 with %05d, two digits plus the
    // sign give length 3, so two zeros are added and -0042 results.
    if (conv.zero && !conv.left && !conv.has_precision && conv.width > length) {
        zeros += conv.width - length;
        length = conv.width;
    }
    if (!conv.left)
        Pad(sink, conv, length, u' ');
    if (negative)
        sink.Put(u'-');
    sink.Repeat(u'0', zeros);
    while (n > 0)
        sink.Put(static_cast<WCHAR>(digits[--n]));
    if (conv.left)
        Pad(sink, conv, length, u' ');
}

// Walks the format once, copying plain characters. Each conversion is parsed as flags, width,
// precision, size and type, in that order. The return value is the length actually written,
// without what was cut.
std::size_t Format(Sink& sink, LPCWSTR format, va_list args) {
    for (LPCWSTR p = format; *p != 0; ++p) {
        if (*p != u'%') {
            sink.Put(*p);
            continue;
        }
        // start keeps the position of the '%' so that an unknown conversion can be copied back as
        // written.
        const LPCWSTR start = p++;
        Conversion conv;
        for (;; ++p) {
            if (*p == u'-')
                conv.left = true;
            else if (*p == u'0')
                conv.zero = true;
            else
                break;
        }
        // Widths and precisions beyond any buffer are capped rather than overflowed.
        for (; *p >= u'0' && *p <= u'9'; ++p)
            conv.width = std::min<std::size_t>(conv.width * 10 + (*p - u'0'), 1u << 20);
        if (*p == u'.') {
            conv.has_precision = true;
            for (++p; *p >= u'0' && *p <= u'9'; ++p)
                conv.precision = std::min<std::size_t>(conv.precision * 10 + (*p - u'0'), 1u << 20);
        }
        enum class Size { kDefault, kShort, kLong, kLongLong } size = Size::kDefault;
        if (*p == u'h') {
            size = Size::kShort;
            ++p;
        } else if (*p == u'l') {
            size = Size::kLong;
            ++p;
            if (*p == u'l') {
                size = Size::kLongLong;
                ++p;
            }
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            size = Size::kLongLong;
            p += 3;
        }
        switch (*p) {
            case u'%':
                sink.Put(u'%');
                break;
            // Wide is the default and hs takes a narrow string. S is the reverse: narrow unless
            // written lS.
            case u's':
                if (size == Size::kShort)
                    PutText(sink, conv, va_arg(args, const char*));
                else
                    PutText(sink, conv, va_arg(args, const WCHAR*));
                break;
            case u'S':
                if (size == Size::kLong)
                    PutText(sink, conv, va_arg(args, const WCHAR*));
                else
                    PutText(sink, conv, va_arg(args, const char*));
                break;
            case u'c':
            case u'C': {
                const int value = va_arg(args, int);
                // C without l, and hc, keep only the low byte of the argument as a Latin-1
                // character. Plain c and lc keep all 16 bits.
                const WCHAR text[2] = {(*p == u'C' && size != Size::kLong) || size == Size::kShort
                                           ? static_cast<WCHAR>(static_cast<unsigned char>(value))
                                           : static_cast<WCHAR>(value),
                                       0};
                // Precision is dropped so that %.0c still prints the character. A zero value ends
                // the text at once, so only padding is printed.
                Conversion plain = conv;
                plain.has_precision = false;
                PutText(sink, plain, text);
                break;
            }
            case u'd':
            case u'i': {
                // long is 32 bits on the handheld, so "l" changes nothing here.
                std::int64_t value = size == Size::kLongLong
                                         ? va_arg(args, long long)
                                         : static_cast<std::int64_t>(va_arg(args, int));
                // hd sign-extends the low 16 bits, so 65535 prints as -1.
                if (size == Size::kShort)
                    value = static_cast<short>(value);
                // Negating in unsigned arithmetic also gives the magnitude of the lowest 64-bit
                // value, which has no positive int64 counterpart.
                const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                          : static_cast<std::uint64_t>(value);
                PutNumber(sink, conv, magnitude, value < 0, 10, false);
                break;
            }
            case u'u':
            case u'x':
            case u'X': {
                std::uint64_t value = size == Size::kLongLong
                                          ? va_arg(args, unsigned long long)
                                          : static_cast<std::uint64_t>(va_arg(args, unsigned));
                // hu and hx keep the low 16 bits, so 0x12345 with %hx prints 2345.
                if (size == Size::kShort)
                    value &= 0xFFFF;
                PutNumber(sink, conv, value, false, *p == u'u' ? 10 : 16, *p == u'X');
                break;
            }
            default:
                // Not a conversion we know: copy it as written, '%' included.
                for (LPCWSTR q = start; q <= p && *q != 0; ++q)
                    sink.Put(*q);
                // If the format ended inside the conversion, this steps back so the loop's
                // increment lands on the terminator and not past it.
                if (*p == 0)
                    --p;
                break;
        }
    }
    return sink.Finish();
}

}  // namespace

int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) {
    if (out == nullptr || format == nullptr) {
        return 0;
    }
    // Output is capped at 1023 characters plus the terminator whatever the real size of out, and
    // truncation is not reported.
    Sink sink(out, 1024);
    return static_cast<int>(Format(sink, format, args));
}

int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    const int n = wvsprintfW(out, format, args);
    va_end(args);
    return n;
}

HRESULT StringCchVPrintfW(LPWSTR dest, std::size_t size, LPCWSTR format, va_list args) {
    // size counts characters including the terminator. A null format still leaves dest as an empty
    // string.
    if (dest == nullptr || size == 0 || size > STRSAFE_MAX_CCH) {
        return STRSAFE_E_INVALID_PARAMETER;
    }
    if (format == nullptr) {
        dest[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    Sink sink(dest, size);
    Format(sink, format, args);
    // On truncation, dest holds the output cut to size - 1 characters and is still terminated.
    return sink.truncated() ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchPrintfW(LPWSTR dest, std::size_t size, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = StringCchVPrintfW(dest, size, format, args);
    va_end(args);
    return hr;
}
