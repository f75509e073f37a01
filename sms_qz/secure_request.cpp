/*
 * Reads, builds and authenticates secure requests. ParseSecureRequest splits a message into the
 * signed text and its MAC and checks the form of the type, stamp and note, but verifies nothing.
 * MacMatches recomputes the MAC with ComputeMac, under a key from DeriveRequestKey.
 * BuildSecureRequest is the sender's side: it applies the same form rules, derives the key and
 * appends the MAC as lowercase hexadecimal, in the layout the parser reads.
 */
#include "secure_request.h"

#include <sodium.h>

#include <algorithm>

#include "debug_text.h"
#include "platform/strings.h"
#include "shared/settings_schema.h"

namespace sms_qz {
namespace {

// A fixed salt shared by every device and sender, so the key depends on the password alone and
// both sides derive the same one.
constexpr unsigned char kSalt[crypto_pwhash_SALTBYTES] = {'T', 'a', 'r', 'v', 'e', 'l', 'R', 'e',
                                                          'm', 'o', 't', 'e', 'L', 'o', 'c', 'k'};
constexpr unsigned long long kPasses = 3;
// 16 << 20 is 16777216 bytes (16 MiB), the Argon2id memory cost.
constexpr std::size_t kMemoryBytes = 16u << 20;

// Accepts both cases, so an upper-case MAC is read as well, although BuildSecureRequest writes
// lower case.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Case-sensitive: "lock" is an unknown type.
std::optional<RequestType> TypeOf(std::u16string_view word) {
    if (word == u"LOCK")
        return RequestType::Lock;
    if (word == u"NOTE")
        return RequestType::Note;
    if (word == u"KILL")
        return RequestType::Kill;
    return std::nullopt;
}

std::u16string StampText(std::int64_t stamp) {
    const std::string digits = std::to_string(stamp);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string_view TypeWord(RequestType type) {
    switch (type) {
        case RequestType::Lock:
            return u"LOCK";
        case RequestType::Note:
            return u"NOTE";
        case RequestType::Kill:
            return u"KILL";
    }
    // Reached only for a value outside the enumeration.
    return u"";
}

std::optional<std::expected<SecureRequest, std::string>> ParseSecureRequest(
    std::u16string_view text) {
    const std::u16string_view marker(kSecureMarker);
    // Only the marker followed by a space counts as secure: "#RL1" alone or "#RL1X" is left to the
    // cleartext forms.
    if (!text.starts_with(marker) || text.size() == marker.size() || text[marker.size()] != u' ') {
        return std::nullopt;
    }
    auto malformed = [](std::string why) {
        return std::optional<std::expected<SecureRequest, std::string>>(
            std::unexpected(std::move(why)));
    };
    // The MAC is the last word.
    const std::size_t mac_space = text.rfind(u' ');
    // rfind always finds a space, at least the one after the marker, so mac_space is never npos.
    // "#RL1 LOCK 1700000000 <32 digits>" splits into the MAC and "#RL1 LOCK 1700000000".
    const std::u16string_view mac_text = text.substr(mac_space + 1);
    const std::u16string_view signed_text = text.substr(0, mac_space);
    // The MAC is checked first, so a text whose last word is not 32 digits is refused before its
    // structure is read.
    if (mac_text.size() != 2 * kSecureMacBytes) {
        return malformed("the code is not " + std::to_string(2 * kSecureMacBytes) +
                         " hexadecimal digits");
    }
    SecureRequest request;
    for (std::size_t i = 0; i < kSecureMacBytes; ++i) {
        const int high = HexDigit(mac_text[2 * i]);
        const int low = HexDigit(mac_text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return malformed("the code is not hexadecimal");
        }
        // Two digits per byte, high first: "a5" gives 10*16+5 = 165.
        request.mac[i] = static_cast<unsigned char>(high * 16 + low);
    }
    // <marker> <TYPE> <STAMP>[ <NOTE>]
    std::u16string_view rest = signed_text.substr(std::min(signed_text.size(), marker.size() + 1));
    // The min above keeps substr in range when signed_text is only the marker, as in "#RL1 <32
    // digits>"; this check then refuses that case.
    if (signed_text.size() <= marker.size() + 1) {
        return malformed("no request type");
    }
    const std::size_t type_end = rest.find(u' ');
    if (type_end == std::u16string_view::npos) {
        return malformed("no time stamp");
    }
    const auto type = TypeOf(rest.substr(0, type_end));
    if (!type) {
        return malformed("unknown request type");
    }
    rest.remove_prefix(type_end + 1);
    // npos becomes rest.size(), so a stamp with nothing after it runs to the end.
    const std::size_t stamp_end = std::min(rest.find(u' '), rest.size());
    const std::u16string_view stamp = rest.substr(0, stamp_end);
    // At most 12 digits, so the value stays below 10^12 and cannot overflow int64.
    if (stamp.empty() || stamp.size() > static_cast<std::size_t>(kSecureStampMaxDigits)) {
        return malformed("the time stamp is not 1 to " + std::to_string(kSecureStampMaxDigits) +
                         " digits");
    }
    for (char16_t c : stamp) {
        if (c < u'0' || c > u'9') {
            return malformed("the time stamp is not decimal");
        }
        request.stamp = request.stamp * 10 + (c - u'0');
    }
    if (stamp_end < rest.size()) {
        const std::u16string_view note = rest.substr(stamp_end + 1);
        // An empty note means the signed text ended in a space, as with two spaces before the MAC.
        // A leading space means two spaces after the stamp.
        if (note.empty() || note.front() == u' ' || note.back() == u' ') {
            return malformed("a space too many around the note");
        }
        request.note = std::u16string(note);
    }
    if (*type == RequestType::Note && request.note.empty()) {
        return malformed("a NOTE request without a note");
    }
    if (*type != RequestType::Note && !request.note.empty()) {
        return malformed("text after the time stamp of a " + ToUtf8(TypeWord(*type)) + " request");
    }
    request.type = *type;
    // The signed text is kept exactly as received, so the MAC is checked over the sender's own
    // characters, not over a rebuilt text.
    request.signed_text = std::u16string(signed_text);
    return request;
}

std::expected<RequestKey, std::string> DeriveRequestKey(std::u16string_view password) {
    // sodium_init returns 1 when already initialised, which passes; only a negative result fails.
    if (sodium_init() < 0) {
        return std::unexpected("the cryptography library cannot start");
    }
    const std::string utf8 = ToUtf8(password);
    RequestKey key{};
    // The same password, salt, passes and memory always give the same 32-byte key, which lets the
    // device check a sender's MAC.
    if (crypto_pwhash(key.data(), key.size(), utf8.data(), utf8.size(), kSalt, kPasses,
                      kMemoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::unexpected("not enough memory to derive the request key");
    }
    return key;
}

SecureMac ComputeMac(const RequestKey& key, std::u16string_view signed_text) {
    const std::string utf8 = ToUtf8(signed_text);
    unsigned char full[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(utf8.data()),
                                  utf8.size());
    crypto_auth_hmacsha256_final(&state, full);
    SecureMac mac{};
    // Only the first 16 of the 32 HMAC bytes are kept; the full digest and the HMAC state are then
    // zeroed.
    std::copy_n(full, mac.size(), mac.begin());
    sodium_memzero(full, sizeof full);
    sodium_memzero(&state, sizeof state);
    return mac;
}

bool MacMatches(const RequestKey& key, const SecureRequest& request) {
    const SecureMac expected = ComputeMac(key, request.signed_text);
    return crypto_verify_16(expected.data(), request.mac.data()) == 0;
}

std::expected<std::u16string, std::string> BuildSecureRequest(std::u16string_view password,
                                                              RequestType type, std::int64_t stamp,
                                                              std::u16string_view note) {
    if (password.empty()) {
        return std::unexpected("no password");
    }
    // Example: stamp 0 is one digit and accepted; 1000000000000 has 13 digits and is refused.
    if (stamp < 0 || StampText(stamp).size() > static_cast<std::size_t>(kSecureStampMaxDigits)) {
        return std::unexpected("the time stamp must be 0 to " +
                               std::to_string(kSecureStampMaxDigits) + " digits");
    }
    if (type == RequestType::Note && note.empty()) {
        return std::unexpected("a NOTE request needs a note");
    }
    if (type != RequestType::Note && !note.empty()) {
        return std::unexpected("only a NOTE request carries a note");
    }
    if (!note.empty() && (note.front() == u' ' || note.back() == u' ')) {
        return std::unexpected("the note may not start or end with a space");
    }
    // This is the same limit FittedNote cuts to on the device, so a built note is never shortened
    // there.
    if (note.size() > static_cast<std::size_t>(kSmsNoteMaxChars)) {
        return std::unexpected("the note is longer than " + std::to_string(kSmsNoteMaxChars) +
                               " characters");
    }
    std::u16string text(kSecureMarker);
    text += u' ';
    text += TypeWord(type);
    text += u' ';
    text += StampText(stamp);
    if (!note.empty()) {
        text += u' ';
        text += note;
    }
    auto key = DeriveRequestKey(password);
    if (!key) {
        return std::unexpected(key.error());
    }
    const SecureMac mac = ComputeMac(*key, text);
    sodium_memzero(key->data(), key->size());
    static constexpr char kHex[] = "0123456789abcdef";
    text += u' ';
    for (unsigned char byte : mac) {
        // Each byte becomes two lowercase digits, high nibble first: 165 becomes "a5".
        text += static_cast<char16_t>(kHex[byte >> 4]);
        text += static_cast<char16_t>(kHex[byte & 15]);
    }
    return text;
}

}  // namespace sms_qz
