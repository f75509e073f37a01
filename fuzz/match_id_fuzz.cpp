// The stored password: arbitrary MatchID values of up to 600 bytes must decode to a password of
// 1 to 29 characters or to nothing, reading only inside the value; and the codec must give back
// every text it encoded.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/registry.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "temp_root.h"

namespace {

constexpr std::size_t kMaxStoredBytes = 600;
constexpr WCHAR kAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

int Length(const WCHAR* text, int capacity) {
    int n = 0;
    while (n < capacity && text[n] != 0) {
        ++n;
    }
    return n;
}

// The bytes as a stored value, in a buffer of exactly their size (an odd last byte is dropped,
// as the registry readers do).
void DecodeArbitraryValue(const std::uint8_t* data, std::size_t size) {
    const std::size_t units = size / sizeof(WCHAR);
    std::vector<WCHAR> stored(units);
    if (units > 0) {
        std::memcpy(stored.data(), data, units * sizeof(WCHAR));
    }
    WCHAR password[kPasswordMaxChars + 1];
    std::memset(password, 0x55, sizeof(password));
    const BOOL ok =
        DecodeMatchId(stored.data(), static_cast<int>(units), password, kPasswordMaxChars + 1);
    const int n = Length(password, kPasswordMaxChars + 1);
    Check(n <= kPasswordMaxChars);
    Check(ok ? n >= 1 : n == 0);
}

// The same value through the registry, as the plugin and the configuration program read it.
void CheckStoredValue(const std::uint8_t* data, std::size_t size) {
    static platform::testing::TempRoot device;
    static HKEY general = [] {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        return key;
    }();
    Check(RegSetValueExW(general, settings::MatchID.name, 0, REG_SZ, data,
                         static_cast<DWORD>(size)) == ERROR_SUCCESS);
    const BOOL read = ReadStoredPassword();
    const int n = Length(CurrentPassword, kPasswordMaxChars + 1);
    Check(n <= kPasswordMaxChars);
    Check(read ? n >= 1 : n == 0);
    Check(!MatchesStoredPassword(u""));
    if (read) {
        Check(MatchesStoredPassword(CurrentPassword));
    }
}

// The bytes as a text of alphabet characters (with a few others mixed in), a key and a moment:
// decoding gives back what was encoded, and the stored form gives back its password.
void RoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    const WCHAR key = KeyLetterForSecond(data[0] % 60);
    std::vector<WCHAR> text;
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t b = data[i];
        text.push_back(b < 248 ? kAlphabet[b % 62] : static_cast<WCHAR>(u" #\u00e9-"[b % 4]));
    }
    text.push_back(0);
    std::vector<WCHAR> copy = text;
    EncodeText(copy.data(), key);
    DecodeText(copy.data(), key);
    Check(copy == text);

    const int n = std::min(static_cast<int>(text.size()) - 1, kPasswordMaxChars);
    if (n < 1) {
        return;
    }
    WCHAR password[kPasswordMaxChars + 1] = {};
    std::memcpy(password, text.data(), n * sizeof(WCHAR));
    WCHAR stored[kMatchIdChars + 1];
    Check(ComposeMatchId(password, key, stored, kMatchIdChars + 1));
    WCHAR decoded[kPasswordMaxChars + 1];
    Check(DecodeMatchId(stored, kMatchIdChars, decoded, kPasswordMaxChars + 1));
    Check(std::memcmp(decoded, password, (n + 1) * sizeof(WCHAR)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size = std::min(size, kMaxStoredBytes);
    DecodeArbitraryValue(data, size);
    // A registry write costs a flush to disk: one input in sixteen goes the whole way.
    static unsigned calls = 0;
    if (calls++ % 16 == 0) {
        CheckStoredValue(data, size);
    }
    RoundTrip(data, size);
    return 0;
}
