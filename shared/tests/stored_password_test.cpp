// The stored password in the registry: storing, reading back, checking, with the clock fixed.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/clock_seam.h"
#include "registry_fixture.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

namespace {

using shared_testing::CreateKey;
using shared_testing::DeviceTest;
using shared_testing::KeyExists;
using shared_testing::QueryRaw;
using shared_testing::SetRaw;
using shared_testing::SetText;

// 2007-01-05 21:05:00 UTC.
constexpr std::int64_t kFriday = 1168031100000;

// SetUp gives every test an existing general key. TearDown clears the fake clock so later tests
// see real time.
class StoredPassword : public DeviceTest {
  protected:
    void SetUp() override { CreateKey(HKEY_LOCAL_MACHINE, kGeneralKey); }
    void TearDown() override { platform::clock::ClearFakeTime(); }

    // Fixes the clock at the given second past kFriday before building, so the built text depends
    // only on second and password. The buffer holds the full form plus terminator.
    std::u16string BuildAt(int second, LPCWSTR password) {
        platform::clock::SetFakeTime(kFriday + second * 1000);
        WCHAR stored[kMatchIdChars + 1] = {};
        EXPECT_TRUE(BuildMatchId(password, stored, kMatchIdChars + 1));
        return stored;
    }

    // Copies at most kPasswordMaxChars units into the shared CurrentPassword, then terminates at
    // the source length.
    static void SetCurrentPassword(const char16_t* text) {
        std::u16string(text).copy(CurrentPassword, kPasswordMaxChars);
        CurrentPassword[std::char_traits<char16_t>::length(text)] = 0;
    }
};

TEST_F(StoredPassword, KeyLetterComesFromTheSecondsOfTheUtcClock) {
    // Seconds 0, 29, 30 and 59 cover both ends of each half-minute. The letter must appear at
    // positions 0 and 3.
    for (int second : {0, 29, 30, 59}) {
        const std::u16string stored = BuildAt(second, u"secret");
        EXPECT_EQ(stored[0], KeyLetterForSecond(second)) << second;
        EXPECT_EQ(stored[3], KeyLetterForSecond(second)) << second;
    }
}

// Every length, under a different second each time, stored and read back through the registry.
TEST_F(StoredPassword, EveryLengthRoundTripsThroughTheRegistry) {
    // Mixes cases, digits, a space, punctuation and a non-ASCII letter, so every length covers
    // varied characters.
    const std::u16string source = u"Aa1 \u00e9Bb2!Cc3-Dd4_Ee5~Ff6.Gg7,";
    for (int n = 1; n <= kPasswordMaxChars; ++n) {
        const std::u16string password = source.substr(0, n);
        // n * 2 gives each length its own second, so the key letter changes across lengths too.
        ASSERT_TRUE(StoreMatchId(BuildAt(n * 2, password.c_str()).c_str()));
        // The stored value has the same size whatever the password's length.
        const auto raw = QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"MatchID");
        EXPECT_EQ(raw.bytes.size(), 140u);
        EXPECT_EQ(raw.Text().size(), size_t{kMatchIdChars});
        EXPECT_TRUE(raw.ZeroFilledAfterText());

        // Pre-fills "stale" so that a read which did not overwrite CurrentPassword would fail the
        // next check.
        SetCurrentPassword(u"stale");
        EXPECT_TRUE(ReadStoredPassword());
        EXPECT_EQ(std::u16string(CurrentPassword), password);
        EXPECT_TRUE(MatchesStoredPassword(password.c_str())) << n;
    }
}

TEST_F(StoredPassword, SamePasswordAtDifferentSecondsStoresDifferentTexts) {
    // The two seconds give different stored texts, yet each decodes to the same password.
    const std::u16string first = BuildAt(3, u"Treo650");
    const std::u16string second = BuildAt(44, u"Treo650");
    EXPECT_NE(first, second);
    for (const auto& stored : {first, second}) {
        ASSERT_TRUE(StoreMatchId(stored.c_str()));
        EXPECT_TRUE(MatchesStoredPassword(u"Treo650"));
    }
}

TEST_F(StoredPassword, StoringSwitchesProtectionOn) {
    // A previous "yes" is overwritten by storing: UnAssign becomes "no" as a 10-byte REG_SZ.
    SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"UnAssign", u"yes");
    ASSERT_TRUE(StoreMatchId(BuildAt(7, u"secret").c_str()));
    const auto unassign = QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"UnAssign");
    EXPECT_EQ(unassign.Text(), u"no");
    EXPECT_EQ(unassign.bytes.size(), 10u);
    EXPECT_EQ(unassign.type, REG_SZ);
}

TEST_F(StoredPassword, NothingIsStoredWithoutTheGeneralKey) {
    // After kTarvelKey is removed, storing fails without recreating the general key, and the check
    // then finds nothing to match.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTarvelKey), ERROR_SUCCESS);
    EXPECT_FALSE(StoreMatchId(BuildAt(7, u"secret").c_str()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kGeneralKey));
    EXPECT_FALSE(MatchesStoredPassword(u"secret"));
}

TEST_F(StoredPassword, TheCheckIsExactAndCaseSensitive) {
    // Only the exact stored text matches; changes of case, padding, added or dropped characters,
    // empty text and null all fail.
    ASSERT_TRUE(StoreMatchId(BuildAt(12, u"Secret Pass").c_str()));
    struct Case {
        const char16_t* typed;
        bool matches;
    } cases[] = {
        {u"Secret Pass", true},   {u"secret Pass", false},
        {u"Secret pass", false},  {u"Secret Pass ", false},
        {u"Secret Pass1", false}, {u"Secret Pas", false},
        {u" Secret Pass", false}, {u"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesStoredPassword(c.typed) != FALSE, c.matches)
            << (c.typed ? std::u16string(c.typed).size() : 0);
    }
}

// A missing or damaged MatchID matches nothing, not even an empty text, and leaves
// CurrentPassword empty.
TEST_F(StoredPassword, DamagedValuesMatchNothing) {
    const std::u16string good = BuildAt(21, u"secret");
    struct Case {
        const char* what;
        DWORD type;
        std::u16string text;
        DWORD bytes;  // 0: the text and its terminator
    } cases[] = {
        {"missing", REG_NONE, u"", 0},
        {"empty", REG_SZ, u"", 0},
        {"one short", REG_SZ, good.substr(0, kMatchIdChars - 1), 0},
        {"cut by its byte count", REG_SZ, good, 60},
        {"foreign text", REG_SZ, u"TarvelSecurityForTreoTarvelSecurityForTreo", 0},
        {"length field not a number", REG_SZ, good.substr(0, 1) + u"  " + good.substr(3), 0},
        {"over the read limit", REG_SZ, good + std::u16string(300, u'x'), 0},
        {"a number", REG_DWORD, u"\x0001\x0000", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is rebuilt for every case, so the "missing" case truly has no MatchID and no
        // earlier value leaks in.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kGeneralKey);
        CreateKey(HKEY_LOCAL_MACHINE, kGeneralKey);
        if (c.type != REG_NONE) {
            // With no count given, the text plus terminator is stored. "cut by its byte count"
            // stores only 60 bytes of the good form.
            const DWORD bytes = c.bytes != 0 ? c.bytes : DWORD((c.text.size() + 1) * 2);
            std::u16string data = c.text;
            // Pads data to at least bytes/2 + 1 units so that SetRaw never reads past it, even
            // when the count exceeds the text.
            data.resize(bytes / 2 + 1, 0);
            SetRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"MatchID", c.type, data.data(), bytes);
        }
        SetCurrentPassword(u"stale");
        EXPECT_FALSE(ReadStoredPassword());
        // A failed read clears CurrentPassword rather than leaving "stale".
        EXPECT_EQ(CurrentPassword[0], 0);
        EXPECT_FALSE(MatchesStoredPassword(u"secret"));
        EXPECT_FALSE(MatchesStoredPassword(u""));
    }
}

// Readers use only the first 33 characters of the value.
TEST_F(StoredPassword, TextAfterTheStoredFormIsIgnored) {
    // The appended text lies past the stored form, so it changes neither the check nor the decoded
    // password.
    SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"MatchID", BuildAt(50, u"secret") + u"appended");
    EXPECT_TRUE(MatchesStoredPassword(u"secret"));
    EXPECT_TRUE(ReadStoredPassword());
    EXPECT_EQ(std::u16string(CurrentPassword), u"secret");
}

}  // namespace
