// The password codec's pure half: the tables, the transform and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/password_codec.h"

namespace {

using Text = std::u16string;

const Text kAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool InAlphabet(char16_t c) {
    return kAlphabet.find(c) != Text::npos;
}

Text Encoded(Text text, WCHAR key) {
    EncodeText(text.data(), key);
    return text;
}

Text Decoded(Text text, WCHAR key) {
    DecodeText(text.data(), key);
    return text;
}

Text Compose(const Text& password, WCHAR key) {
    WCHAR stored[kMatchIdChars + 1];
    EXPECT_TRUE(ComposeMatchId(password.c_str(), key, stored, kMatchIdChars + 1))
        << "key " << int(key);
    return Text(stored);
}

// Decodes from an exactly sized, unterminated copy so that any read past the value shows
// under AddressSanitizer.
bool Decode(const Text& stored, Text* password) {
    std::vector<WCHAR> exact(stored.begin(), stored.end());
    WCHAR out[kPasswordMaxChars + 1];
    std::fill(std::begin(out), std::end(out), u'#');
    const BOOL ok =
        DecodeMatchId(exact.data(), static_cast<int>(exact.size()), out, kPasswordMaxChars + 1);
    *password = out;
    return ok != FALSE;
}

// For every key and position, the substitution maps the alphabet onto itself one to one: the
// table has 62 distinct entries, and every stored character is a letter or digit (so below 0x80
// and never NUL).
TEST(PasswordCodec, SubstitutionIsAPermutationOfTheAlphabetAtEveryPositionAndKey) {
    for (char16_t key : kAlphabet) {
        std::vector<Text> columns(kAlphabet.size());
        for (char16_t c : kAlphabet) {
            const Text encoded = Encoded(Text(kAlphabet.size(), c), key);
            for (size_t i = 0; i < encoded.size(); ++i) {
                ASSERT_TRUE(InAlphabet(encoded[i])) << "key " << int(key) << " char " << int(c);
                columns[i] += encoded[i];
            }
        }
        for (const Text& column : columns) {
            Text sorted = column;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, kAlphabet) << "key " << int(key);
        }
    }
}

// What EncodeText leaves alone, DecodeText leaves alone too: every code unit outside the
// alphabet passes both ways unchanged, whatever the key and position.
TEST(PasswordCodec, CharactersOutsideTheAlphabetPassUnchanged) {
    for (WCHAR key : {u'0', u'j', u'T', u'z'}) {
        for (unsigned u = 1; u <= 0xffff; ++u) {
            const char16_t c = static_cast<char16_t>(u);
            if (InAlphabet(c)) {
                continue;
            }
            const Text text = Text(u"ab") + c;
            const Text encoded = Encoded(text, key);
            ASSERT_EQ(encoded[2], c);
            ASSERT_EQ(Decoded(Text(3, c), key), Text(3, c));
        }
    }
}

TEST(PasswordCodec, DecodeInvertsEncodeForEveryKey) {
    const Text text =
        kAlphabet + u" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\u00e9\u00df\u20ac" + kAlphabet;
    for (char16_t key : kAlphabet) {
        const Text encoded = Encoded(text, key);
        EXPECT_NE(encoded, text);
        EXPECT_EQ(Decoded(encoded, key), text);
    }
}

TEST(PasswordCodec, KeyOutsideTheAlphabetLeavesTheTextAlone) {
    for (WCHAR key : {WCHAR{0}, u' ', u'#', u'\u00e9'}) {
        EXPECT_EQ(Encoded(u"Secret1", key), u"Secret1");
        EXPECT_EQ(Decoded(u"Secret1", key), u"Secret1");
    }
    EXPECT_EQ(EncodeText(nullptr, u'a'), nullptr);
}

TEST(PasswordCodec, KeyLettersAreLowerCaseThenUpperCaseLettersOfTheAlphabet) {
    for (int second = 0; second < 60; ++second) {
        const WCHAR k = KeyLetterForSecond(second);
        if (second < 30) {
            EXPECT_TRUE(k >= u'a' && k <= u'z') << second;
        } else {
            EXPECT_TRUE(k >= u'A' && k <= u'Z') << second;
        }
    }
    EXPECT_EQ(KeyLetterForSecond(-1), 0);
    EXPECT_EQ(KeyLetterForSecond(60), 0);
}

// Passwords of every length and of every character class, under keys of both halves of the
// key-letter table.
TEST(PasswordCodec, StoredFormRoundTrips) {
    const Text classes[] = {
        u"0123456789",
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        u"abcdefghijklmnopqrstuvwxyz",
        u"pass word",                      // a blank
        u"p@ss.w#rd!",                     // punctuation, including 0x23
        u"caf\u00e9 cr\u00e8me",           // accented letters
        u"\u20ac\u4e2d\U0001F512",         // outside Latin-1, a surrogate pair
        u"zzzzzzzzzzzzzzzzzzzzzzzzzzzzz",  // 29 characters
    };
    const WCHAR keys[] = {KeyLetterForSecond(0), KeyLetterForSecond(17), KeyLetterForSecond(30),
                          KeyLetterForSecond(59)};
    for (const Text& source : classes) {
        for (size_t n = 1; n <= source.size(); ++n) {
            const Text password = source.substr(0, n);
            for (WCHAR key : keys) {
                const Text stored = Compose(password, key);
                ASSERT_EQ(stored.size(), size_t{kMatchIdChars});
                EXPECT_EQ(stored[0], key);
                EXPECT_EQ(stored[3], key);
                Text decoded;
                ASSERT_TRUE(Decode(stored, &decoded)) << "n " << n;
                EXPECT_EQ(decoded, password);
            }
        }
    }
}

TEST(PasswordCodec, EveryLengthFromOneToTwentyNine) {
    const Text source = u"Aa1 \u00e9Bb2!Cc3-Dd4_Ee5~Ff6.Gg7,";
    for (int n = 1; n <= kPasswordMaxChars; ++n) {
        const Text password = source.substr(0, n);
        const Text stored = Compose(password, u'q');
        // The length field is the two encoded digits of n.
        Text length = stored.substr(1, 2);
        DecodeText(length.data(), stored[0]);
        EXPECT_EQ(length, (Text{char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)}));
        // The body is filler followed by the password.
        Text body = stored.substr(4);
        DecodeText(body.data(), stored[3]);
        EXPECT_EQ(body, Text(kMatchIdFiller).substr(0, kPasswordMaxChars - n) + password);
        Text decoded;
        ASSERT_TRUE(Decode(stored, &decoded));
        EXPECT_EQ(decoded, password);
    }
}

TEST(PasswordCodec, CharactersOutsideTheAlphabetKeepTheirPlaceInTheStoredForm) {
    const Text password = u"a b!\u00e9";
    const Text stored = Compose(password, u'K');
    const size_t start = 4 + kPasswordMaxChars - password.size();
    EXPECT_EQ(stored[start + 1], u' ');
    EXPECT_EQ(stored[start + 3], u'!');
    EXPECT_EQ(stored[start + 4], u'\u00e9');
    EXPECT_NE(stored[start], u'a');
    EXPECT_NE(stored[start + 2], u'b');
}

TEST(PasswordCodec, DifferentKeysGiveDifferentStoredFormsOfOnePassword) {
    const Text a = Compose(u"Treo650", KeyLetterForSecond(5));
    const Text b = Compose(u"Treo650", KeyLetterForSecond(40));
    EXPECT_NE(a, b);
    Text da, db;
    ASSERT_TRUE(Decode(a, &da));
    ASSERT_TRUE(Decode(b, &db));
    EXPECT_EQ(da, u"Treo650");
    EXPECT_EQ(db, u"Treo650");
}

// Readers take the length key from position 0 and the body key from position 3.
TEST(PasswordCodec, LengthAndBodyHaveTheirOwnKeys) {
    Text stored = Compose(u"secret", u'a');
    Text body = stored.substr(4);
    DecodeText(body.data(), u'a');
    EncodeText(body.data(), u'Z');
    stored = stored.substr(0, 3) + u'Z' + body;
    Text decoded;
    ASSERT_TRUE(Decode(stored, &decoded));
    EXPECT_EQ(decoded, u"secret");
}

TEST(PasswordCodec, ComposeRefusesWhatTheStoredFormCannotCarry) {
    struct Case {
        const char16_t* password;
        WCHAR key;
        int capacity;
    } cases[] = {
        {u"", u'a', 34},                                // empty
        {u"123456789012345678901234567890", u'a', 34},  // 30 characters
        {u"secret", u'#', 34},                          // key outside the alphabet
        {u"secret", u'a', 33},                          // no room for the terminator
        {nullptr, u'a', 34},
    };
    for (const Case& c : cases) {
        WCHAR out[40];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_FALSE(ComposeMatchId(c.password, c.key, out, c.capacity));
        EXPECT_EQ(out[0], u'#');
    }
}

TEST(PasswordCodec, ExtraCharactersAfterTheStoredFormAreIgnored) {
    const Text stored = Compose(u"secret", u'm') + u"trailing";
    Text decoded;
    ASSERT_TRUE(Decode(stored, &decoded));
    EXPECT_EQ(decoded, u"secret");
}

// Damaged or foreign values decode to nothing and leave an empty password.
TEST(PasswordCodec, DamagedStoredFormsDecodeToNothing) {
    const Text good = Compose(u"secret", u'm');
    auto withLength = [&](int n) {
        Text s = good;
        Text length = {char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
        EncodeText(length.data(), s[0]);
        s[1] = length[0];
        s[2] = length[1];
        return s;
    };
    auto replaced = [&](size_t at, char16_t c) {
        Text s = good;
        s[at] = c;
        return s;
    };
    const Text cases[] = {
        Text(),
        good.substr(0, kMatchIdChars - 1),  // one short
        Text(u"TarvelSecurityForTreo"),
        replaced(20, 0),  // a zero inside
        withLength(0),
        withLength(30),
        withLength(99),
        replaced(1, u' '),  // length digit that is no encoded digit
        replaced(2, u'#'),
        replaced(0, u'#'),  // key letters outside the alphabet
        replaced(3, u'\u00e9'),
        Text(kMatchIdChars, u' '),
        Text(600, u'\xffff'),
    };
    for (const Text& stored : cases) {
        Text decoded;
        EXPECT_FALSE(Decode(stored, &decoded)) << stored.size();
        EXPECT_EQ(decoded, u"");
    }
    // Small output buffers are refused rather than overrun.
    WCHAR small[kPasswordMaxChars];
    EXPECT_FALSE(DecodeMatchId(good.c_str(), kMatchIdChars, small, kPasswordMaxChars));
}

}  // namespace
