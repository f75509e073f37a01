// The remote request parser over arbitrary message text: whatever it accepts must put back
// together into exactly the message it read, and nothing may read outside the text.
//
// Input: the first byte picks the filter words (the default for both, two different ones, one
// holding a space, an empty one); the rest is the message as UTF-16 (odd bytes dropped).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "request_parser.h"
#include "secure_request.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Filters {
    const char16_t* lock;
    const char16_t* note;
};
constexpr Filters kFilters[] = {
    {u"TarvelSecurityForTreo", u"TarvelSecurityForTreo"},
    {u"Lock4", u"Note4"},
    {u"Find me", u"Find me NOTE"},
    {u"", u"N"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Filters& filters = kFilters[data[0] % std::size(kFilters)];
    std::u16string text((size - 1) / 2, u'\0');
    std::memcpy(text.data(), data + 1, text.size() * 2);

    using namespace sms_qz;
    const ParsedMessage parsed = ParseRemoteRequest(text, filters.lock, filters.note);
    switch (parsed.kind) {
        case MessageKind::NotARequest:
        case MessageKind::Malformed:
            Check(!parsed.why.empty());
            break;
        case MessageKind::Cleartext: {
            const char16_t* filter = parsed.type == RequestType::Note ? filters.note : filters.lock;
            std::u16string back = parsed.type == RequestType::Kill
                                      ? std::u16string(text.substr(0, text.find(u" KILL ")))
                                      : std::u16string(filter);
            back += u' ';
            back += TypeWord(parsed.type);
            back += u' ';
            back += parsed.password;
            if (parsed.type == RequestType::Note) {
                Check(!parsed.note.empty() && parsed.note.front() != u' ');
                back += u' ';
                back += parsed.note;
            } else {
                Check(parsed.note.empty());
            }
            if (parsed.type == RequestType::Kill) {
                const std::u16string_view used(back.data(),
                                               back.size() - 6 - parsed.password.size());
                Check(used == filters.lock || used == filters.note);
            }
            Check(!parsed.password.empty() && parsed.password.find(u' ') == std::u16string::npos);
            Check(back == text);
            break;
        }
        case MessageKind::Secure: {
            const SecureRequest& request = parsed.secure;
            Check(request.stamp >= 0);
            Check(text.starts_with(request.signed_text));
            Check(text.size() == request.signed_text.size() + 1 + 2 * kSecureMacBytes);
            Check(text[request.signed_text.size()] == u' ');
            Check((request.type == RequestType::Note) == !request.note.empty());
            Check(request.signed_text.ends_with(request.note));
            break;
        }
    }
    return 0;
}
