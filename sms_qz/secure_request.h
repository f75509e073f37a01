// Secure remote requests: a remote LOCK or NOTE whose password never travels.
//
// The message is
//
//     #RL1 <TYPE> <STAMP>[ <NOTE>] <MAC>
//
// with single spaces: TYPE is LOCK or NOTE (KILL is recognised and refused), STAMP the sender's
// clock in seconds since 1970-01-01 UTC (1 to 12 decimal digits), NOTE the message of a NOTE
// (required for NOTE, absent for LOCK; it may hold spaces, it may not start or end with one), and
// MAC 32 hexadecimal digits: the first 16 bytes of HMAC-SHA-256 over the UTF-8 bytes of everything
// before the space that precedes the MAC, keyed with
//
//     Argon2id v1.3 (password as UTF-8, salt "TarvelRemoteLock", 3 passes, 16 MiB, 1 lane,
//                    32 bytes)
//
// The device accepts a stamp within kSecureWindowSeconds of its own clock and later than the last
// stamp it accepted, so a captured message cannot be played again.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sms_qz {

enum class RequestType { Lock, Note, Kill };

inline constexpr char16_t kSecureMarker[] = u"#RL1";
inline constexpr std::size_t kSecureMacBytes = 16;
inline constexpr std::size_t kRequestKeyBytes = 32;
inline constexpr int kSecureStampMaxDigits = 12;
// How far a stamp may be from the device clock, either way.
inline constexpr std::int64_t kSecureWindowSeconds = 600;

using RequestKey = std::array<unsigned char, kRequestKeyBytes>;
using SecureMac = std::array<unsigned char, kSecureMacBytes>;

// The type word of a request ("LOCK", "NOTE", "KILL").
std::u16string_view TypeWord(RequestType type);

// A secure request as read from a message, not yet verified.
struct SecureRequest {
    RequestType type = RequestType::Lock;
    std::int64_t stamp = 0;
    std::u16string note;
    std::u16string signed_text;  // everything the MAC covers
    SecureMac mac{};
};

// Reads a message that starts with kSecureMarker. nullopt when it does not start with the marker
// and a space; otherwise the request or why it is malformed.
std::optional<std::expected<SecureRequest, std::string>> ParseSecureRequest(
    std::u16string_view text);

// The request key for a password; the error says why it could not be derived.
std::expected<RequestKey, std::string> DeriveRequestKey(std::u16string_view password);

SecureMac ComputeMac(const RequestKey& key, std::u16string_view signed_text);
// Compares in constant time.
bool MacMatches(const RequestKey& key, const SecureRequest& request);

// The whole message a sender sends. Refused: a note for LOCK or KILL, no note for NOTE, a note
// that starts or ends with a space, a negative stamp or one longer than kSecureStampMaxDigits.
std::expected<std::u16string, std::string> BuildSecureRequest(std::u16string_view password,
                                                              RequestType type, std::int64_t stamp,
                                                              std::u16string_view note);

}  // namespace sms_qz
