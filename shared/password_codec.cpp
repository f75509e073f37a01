#include "shared/password_codec.h"

#include <array>

namespace {

constexpr WCHAR kAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetSize = 62;
constexpr WCHAR kStoredXor = 0x23;

// The substitution table T. Slot j is stored as T[j] ^ 0x23, which is kSlotCharacters[j]:
// the slots run over the alphabet in a scrambled order. That gives every constraint at once:
//  - the 62 entries are distinct and below 0x80, and none is 0x23 (no slot is stored as NUL);
//  - every encoded character is a letter or digit, and every letter or digit decodes, so a
//    character that EncodeText leaves alone (anything outside the alphabet) is never one that
//    DecodeText would map: DecodeText is the exact inverse of EncodeText for every text.
// Both the configuration program and the plugin are built from this one table.
constexpr WCHAR kSlotCharacters[] =
    u"zpTgFb27d5MEQrsnGLCkjO6Rf9YqlIJDh1coUKw8ZPutWxm4vS0yaHNeAiXV3B";

constexpr std::array<WCHAR, kAlphabetSize> MakeSubstitution() {
    std::array<WCHAR, kAlphabetSize> table{};
    for (int j = 0; j < kAlphabetSize; ++j) {
        table[j] = kSlotCharacters[j] ^ kStoredXor;
    }
    return table;
}
constexpr std::array<WCHAR, kAlphabetSize> kSubstitution = MakeSubstitution();

// The key letter for each second 0 to 59 of the UTC clock: lower-case letters for 0 to 29,
// upper-case letters for 30 to 59, all of them in the alphabet.
constexpr WCHAR kKeyLetters[] = u"jqbgasiznkhmoydruexwlvfcptjqbgOTEHGMFQZICALUKYPXNVSRJWDBOTEH";

constexpr int IndexIn(const WCHAR* table, int size, WCHAR c) {
    for (int i = 0; i < size; ++i) {
        if (table[i] == c) {
            return i;
        }
    }
    return -1;
}

// A(c): the index of c in the alphabet, or -1.
constexpr int AlphabetIndex(WCHAR c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'Z') {
        return 10 + (c - u'A');
    }
    if (c >= u'a' && c <= u'z') {
        return 36 + (c - u'a');
    }
    return -1;
}

// The slot whose stored character is c, or -1.
constexpr int SlotOf(WCHAR c) {
    return IndexIn(kSubstitution.data(), kAlphabetSize, c ^ kStoredXor);
}

constexpr bool SubstitutionHasItsForm() {
    for (int j = 0; j < kAlphabetSize; ++j) {
        const WCHAR t = kSubstitution[j];
        if (t >= 0x80 || t == kStoredXor || IndexIn(kSubstitution.data(), j, t) >= 0 ||
            AlphabetIndex(t ^ kStoredXor) < 0) {
            return false;
        }
    }
    return sizeof(kSlotCharacters) / sizeof(WCHAR) == kAlphabetSize + 1;
}
static_assert(SubstitutionHasItsForm());

constexpr bool KeyLettersHaveTheirForm() {
    for (int s = 0; s < 60; ++s) {
        const WCHAR k = kKeyLetters[s];
        if (s < 30 ? !(k >= u'a' && k <= u'z') : !(k >= u'A' && k <= u'Z')) {
            return false;
        }
    }
    return sizeof(kKeyLetters) / sizeof(WCHAR) == 61;
}
static_assert(KeyLettersHaveTheirForm());
static_assert(AlphabetIndex(kAlphabet[61]) == 61 && sizeof(kAlphabet) / sizeof(WCHAR) == 63);

void Encode(WCHAR* text, int count, int k) {
    for (int i = 0; i < count; ++i) {
        const int a = AlphabetIndex(text[i]);
        if (a >= 0) {
            text[i] = kSubstitution[(a + i + k) % kAlphabetSize] ^ kStoredXor;
        }
    }
}

void Decode(WCHAR* text, int count, int k) {
    for (int i = 0; i < count; ++i) {
        const int j = SlotOf(text[i]);
        if (j >= 0) {
            int d = j - (k + i) % kAlphabetSize;
            if (d < 0) {
                d += kAlphabetSize;
            }
            text[i] = kAlphabet[d];
        }
    }
}

int Length(const WCHAR* text) {
    int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

LPWSTR EncodeText(LPWSTR text, WCHAR key) {
    const int k = AlphabetIndex(key);
    if (text != nullptr && k >= 0) {
        Encode(text, Length(text), k);
    }
    return text;
}

LPWSTR DecodeText(LPWSTR text, WCHAR key) {
    const int k = AlphabetIndex(key);
    if (text != nullptr && k >= 0) {
        Decode(text, Length(text), k);
    }
    return text;
}

WCHAR KeyLetterForSecond(int second) {
    if (second < 0 || second >= 60) {
        return 0;
    }
    return kKeyLetters[second];
}

BOOL ComposeMatchId(LPCWSTR password, WCHAR key, LPWSTR storedForm, int capacity) {
    if (password == nullptr || storedForm == nullptr || capacity < kMatchIdChars + 1 ||
        AlphabetIndex(key) < 0) {
        return FALSE;
    }
    int n = 0;
    while (n <= kPasswordMaxChars && password[n] != 0) {
        ++n;
    }
    if (n < 1 || n > kPasswordMaxChars) {
        return FALSE;
    }

    WCHAR length[3] = {static_cast<WCHAR>(u'0' + n / 10), static_cast<WCHAR>(u'0' + n % 10), 0};
    EncodeText(length, key);

    // The filler's last n units, terminator included, give way to the password.
    WCHAR body[kPasswordMaxChars + 1];
    for (int i = 0; i < kPasswordMaxChars; ++i) {
        body[i] =
            i < kPasswordMaxChars - n ? kMatchIdFiller[i] : password[i - (kPasswordMaxChars - n)];
    }
    body[kPasswordMaxChars] = 0;
    Encode(body, kPasswordMaxChars, AlphabetIndex(key));

    storedForm[kMatchIdLengthKeyAt] = key;
    storedForm[kMatchIdLengthAt] = length[0];
    storedForm[kMatchIdLengthAt + 1] = length[1];
    storedForm[kMatchIdBodyKeyAt] = key;
    for (int i = 0; i < kPasswordMaxChars; ++i) {
        storedForm[kMatchIdBodyAt + i] = body[i];
    }
    storedForm[kMatchIdChars] = 0;
    return TRUE;
}

BOOL DecodeMatchId(const WCHAR* storedForm, int units, LPWSTR password, int capacity) {
    if (password == nullptr || capacity < kPasswordMaxChars + 1) {
        return FALSE;
    }
    password[0] = 0;
    if (storedForm == nullptr || units < kMatchIdChars) {
        return FALSE;
    }
    for (int i = 0; i < kMatchIdChars; ++i) {
        if (storedForm[i] == 0) {
            return FALSE;  // shorter than the stored form
        }
    }
    const WCHAR lengthKey = storedForm[kMatchIdLengthKeyAt];
    const WCHAR bodyKey = storedForm[kMatchIdBodyKeyAt];
    if (AlphabetIndex(lengthKey) < 0 || AlphabetIndex(bodyKey) < 0) {
        return FALSE;
    }

    WCHAR length[2] = {storedForm[kMatchIdLengthAt], storedForm[kMatchIdLengthAt + 1]};
    Decode(length, 2, AlphabetIndex(lengthKey));
    if (length[0] < u'0' || length[0] > u'9' || length[1] < u'0' || length[1] > u'9') {
        return FALSE;
    }
    const int n = (length[0] - u'0') * 10 + (length[1] - u'0');
    if (n < 1 || n > kPasswordMaxChars) {
        return FALSE;
    }

    WCHAR body[kPasswordMaxChars];
    for (int i = 0; i < kPasswordMaxChars; ++i) {
        body[i] = storedForm[kMatchIdBodyAt + i];
    }
    Decode(body, kPasswordMaxChars, AlphabetIndex(bodyKey));
    for (int i = 0; i < n; ++i) {
        password[i] = body[kPasswordMaxChars - n + i];
    }
    password[n] = 0;
    return TRUE;
}
