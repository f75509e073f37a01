// The settings table, the flag tests and the registry helpers every reader and writer goes
// through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/strings.h"
#include "registry_fixture.h"
#include "shared/settings_schema.h"

namespace {

using shared_testing::CreateKey;
using shared_testing::DeviceTest;
using shared_testing::KeyExists;
using shared_testing::QueryRaw;
using shared_testing::SetRaw;
using shared_testing::SetText;

// Buffers are pre-filled with this value, and any slot that still holds it after a read was never
// written.
constexpr WCHAR kSentinel = u'\xA5A5';

// N is deduced from the table array, so every entry of each table is visited. Inner j < i compares
// each pair of names once.
template <int N>
void CheckKeyValues(const SettingValue* const (&values)[N], LPCWSTR key) {
    for (int i = 0; i < N; ++i) {
        const SettingValue& v = *values[i];
        SCOPED_TRACE(platform::Utf16ToUtf8(v.name));
        EXPECT_EQ(lstrcmpW(v.key, key), 0);
        for (int j = 0; j < i; ++j) {
            // Compared case-insensitively because registry value names are case-insensitive, so
            // names differing only in case would be the same value.
            EXPECT_NE(lstrcmpiW(values[j]->name, v.name), 0) << "named twice";
        }
        if (v.type == REG_DWORD) {
            EXPECT_EQ(v.firstRunBytes, kNumberBytes);
            EXPECT_EQ(v.bytes, kNumberBytes);
            EXPECT_EQ(v.defaultText, nullptr);
            continue;
        }
        // A type other than REG_SZ or REG_DWORD fails fatally and returns from the helper,
        // skipping the rest of that table.
        ASSERT_EQ(v.type, REG_SZ);
        EXPECT_LE(v.firstRunBytes, kTextReadLimitBytes);
        EXPECT_LE(v.bytes, kTextReadLimitBytes);
        // The later writers' count holds the longest text with its terminator...
        EXPECT_LE(DWORD(v.maxChars + 1) * 2, v.bytes);
        // ...and the first-run count holds the default.
        if (v.defaultText != nullptr) {
            // Default "yes" is 3 units, so it needs at least (3 + 1) * 2 = 8 bytes.
            EXPECT_LE(DWORD(lstrlenW(v.defaultText) + 1) * 2, v.firstRunBytes);
            EXPECT_LE(lstrlenW(v.defaultText), v.maxChars);
        }
        // A flag's stored form always fits a flag buffer.
        if (v.defaultText != nullptr &&
            (lstrcmpW(v.defaultText, kYes) == 0 || lstrcmpW(v.defaultText, kNo) == 0)) {
            // The count is in bytes and kFlagMinUnits is in units, hence the factor of two.
            EXPECT_GE(v.firstRunBytes, DWORD(kFlagMinUnits * 2));
        }
    }
}

TEST(SettingsTable, EveryValueIsConsistent) {
    CheckKeyValues(settings::kGeneralValues, kGeneralKey);
    CheckKeyValues(settings::kSettingsValues, kSettingsKey);
    CheckKeyValues(settings::kConfigurationValues, kConfigurationKey);
    // The first-run texts supplied by the caller: all but the e-mail address fit the first-run
    // count at their longest; the address falls back to the owner dialog's count.
    for (const SettingValue* v :
         {&settings::OwnerName, &settings::PhoneNumber, &settings::MatchID}) {
        // These three must hold their longest text plus terminator in the first-run count.
        EXPECT_LE(DWORD(v->maxChars + 1) * 2, v->firstRunBytes) << platform::Utf16ToUtf8(v->name);
    }
    // EXPECT_GT, not a missing check: the test fails if the e-mail count is ever raised to fit, so
    // the fallback stays deliberate.
    EXPECT_GT(DWORD(settings::OwnerEmail.maxChars + 1) * 2, settings::OwnerEmail.firstRunBytes);
}

// Exact, case-sensitive, whole-text tests that never look past the buffer: each buffer is
// allocated at exactly its capacity and left unterminated where the case says so.
TEST(SettingsFlags, YesAndNoTests) {
    // The size of contents is the capacity passed, so a case with no zero has no terminator
    // anywhere in reach.
    struct Case {
        std::u16string contents;  // the buffer's units, exactly
        bool yes;
        bool no;
    } cases[] = {
        {{u'y', u'e', u's', 0, 0, 0}, true, false},
        {{u'n', u'o', 0, 0, 0, 0}, false, true},
        {{u'Y', u'e', u's', 0, 0, 0}, false, false},
        {{u'y', u'e', u's', u' ', 0, 0}, false, false},
        {{u'N', u'O', 0, 0, 0, 0}, false, false},
        {{u'n', u'o', u'n', u'e', 0, 0}, false, false},
        {{0, 0, 0, 0, 0, 0}, false, false},
        {{u'y', u'e', u's', u'y', u'e', u's'}, false, false},  // no terminator in the buffer
        {{u'n', u'o', u'n', u'o', u'n', u'o'}, false, false},
        {{u'y', u'e', u's', 0, 0}, true, false},  // the smallest flag buffer
        {{u'n', u'o', 0, 0, 0}, false, true},
        {{u'y', u'e', u's', 0}, false, false},  // too small to tell "yes" from a cut value
        {{u'n', u'o', 0}, false, false},
        {{u'y', u'e', u's'}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<WCHAR> buffer(c.contents.begin(), c.contents.end());
        // The vector holds exactly the listed units, with no extra terminator, so any read past
        // capacity would leave the allocation.
        const int capacity = static_cast<int>(buffer.size());
        EXPECT_EQ(IsYesFlag(buffer.data(), capacity) != FALSE, c.yes)
            << platform::Utf16ToUtf8(c.contents) << " in " << capacity;
        EXPECT_EQ(IsNoFlag(buffer.data(), capacity) != FALSE, c.no)
            << platform::Utf16ToUtf8(c.contents) << " in " << capacity;
    }
    // A null buffer is false whatever the capacity.
    EXPECT_FALSE(IsYesFlag(nullptr, 10));
    EXPECT_FALSE(IsNoFlag(nullptr, 10));
    // Fixed buffers bring their own capacity.
    const WCHAR yes[6] = u"yes";
    const WCHAR full[3] = {u'n', u'o', 0};
    EXPECT_TRUE(IsYesFlag(yes));
    EXPECT_FALSE(IsNoFlag(yes));
    EXPECT_FALSE(IsNoFlag(full));
}

class RegistryTextRead : public DeviceTest {};

TEST_F(RegistryTextRead, TableOfStoredValues) {
    const LPCWSTR key = kGeneralKey;
    // Makes exactly count bytes, copying at most the text's own bytes and zero-filling the rest:
    // bytes(u"yes", 25) is 6 text bytes and 19 zeros, and bytes(u"abcd", 7) keeps only the low
    // byte of 'd'.
    auto bytes = [](const std::u16string& units, size_t count) {
        std::vector<BYTE> b(count, 0);
        std::memcpy(b.data(), units.data(), std::min(count, units.size() * 2));
        return b;
    };
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        int capacity;
        LONG result;
        const char16_t* expected;  // nullptr: the buffer is untouched
    } cases[] = {
        {"flag with zero fill", REG_SZ, bytes(u"yes", 25), 6, ERROR_SUCCESS, u"yes"},
        {"trailing blank kept", REG_SZ, bytes(u"yes ", 10), 6, ERROR_SUCCESS, u"yes "},
        {"text fills the buffer", REG_SZ, bytes(u"yesno", 12), 6, ERROR_SUCCESS, u"yesno"},
        {"cut to the buffer", REG_SZ, bytes(u"TarvelSecurityForTreo", 50), 6,
         ERROR_INSUFFICIENT_BUFFER, u"Tarve"},
        {"cut flag never reads as yes", REG_SZ, bytes(u"yesyes", 14), 5, ERROR_INSUFFICIENT_BUFFER,
         u"yesy"},
        {"no terminator stored", REG_SZ, bytes(u"abc", 6), 6, ERROR_SUCCESS, u"abc"},
        {"odd byte count", REG_SZ, bytes(u"abcd", 7), 6, ERROR_SUCCESS, u"abc"},
        {"nothing after the first zero counts", REG_SZ, bytes(std::u16string(u"no\0yes", 6), 12), 6,
         ERROR_SUCCESS, u"no"},
        {"empty value", REG_SZ, {}, 6, ERROR_SUCCESS, u""},
        {"at the read limit", REG_SZ, bytes(std::u16string(249, u'a'), 500), 250, ERROR_SUCCESS,
         nullptr},
        {"over the read limit", REG_SZ, bytes(u"yes", 502), 6, ERROR_MORE_DATA, nullptr},
        {"a number", REG_DWORD, {1, 0, 0, 0}, 6, ERROR_BAD_FORMAT, nullptr},
        {"binary", REG_BINARY, bytes(u"yes", 8), 6, ERROR_BAD_FORMAT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same value name, so no case sees the previous one's data.
        SetRaw(HKEY_LOCAL_MACHINE, key, u"Value", c.type, c.data.data(),
               static_cast<DWORD>(c.data.size()));
        // Two sentinel slots past capacity catch any write beyond it.
        std::vector<WCHAR> buffer(c.capacity + 2, kSentinel);
        EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, key, u"Value", buffer.data(), c.capacity),
                  c.result);
        // This case lists nullptr only because its expected text is too long for the table; it is
        // checked by contents instead, and the slots past the terminator go unchecked.
        if (std::string(c.what) == "at the read limit") {
            EXPECT_EQ(std::u16string(buffer.data()), std::u16string(249, u'a'));
            continue;
        }
        if (c.expected == nullptr) {
            // For refused reads, only the first slot is checked as untouched.
            EXPECT_EQ(buffer[0], kSentinel);
            continue;
        }
        const std::u16string expected = c.expected;
        EXPECT_EQ(std::u16string(buffer.data()), expected);
        // Nothing is written past the terminator, and never past the capacity.
        for (size_t i = expected.size() + 1; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], kSentinel) << i;
        }
    }
}

// A missing key and a missing value both give ERROR_FILE_NOT_FOUND and leave the old text and the
// sentinel in place.
TEST_F(RegistryTextRead, MissingKeyOrValueLeavesTheBuffer) {
    WCHAR buffer[6] = {u'o', u'l', u'd', 0, kSentinel, kSentinel};
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kGeneralKey, u"LockState", buffer, 6),
              ERROR_FILE_NOT_FOUND);
    CreateKey(HKEY_LOCAL_MACHINE, kGeneralKey);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kGeneralKey, u"LockState", buffer, 6),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(std::u16string(buffer), u"old");
    EXPECT_EQ(buffer[4], kSentinel);
    // The value is still missing, yet the result is ERROR_INVALID_PARAMETER, so a zero capacity is
    // rejected before any lookup.
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kGeneralKey, u"LockState", buffer, 0),
              ERROR_INVALID_PARAMETER);
}

// Only a REG_DWORD of exactly four bytes reads. A 2-byte DWORD and text stored as "1" are refused,
// and the output is written only on success.
TEST_F(RegistryTextRead, NumbersAreFourByteDwordsOnly) {
    const DWORD one = 1;
    const WORD half = 1;
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
        LONG result;
    } cases[] = {
        {"dword", REG_DWORD, &one, 4, ERROR_SUCCESS},
        {"short dword", REG_DWORD, &half, 2, ERROR_BAD_FORMAT},
        {"text", REG_SZ, u"1", 4, ERROR_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRaw(HKEY_LOCAL_MACHINE, kConfigurationKey, u"Color", c.type, c.data, c.size);
        // The pre-filled value shows whether the reader wrote the output.
        DWORD number = 0xA5A5A5A5;
        EXPECT_EQ(ReadRegistryNumber(HKEY_LOCAL_MACHINE, kConfigurationKey, u"Color", &number),
                  c.result);
        EXPECT_EQ(number, c.result == ERROR_SUCCESS ? 1u : 0xA5A5A5A5u);
    }
    DWORD number = 7;
    // A missing value is only required to fail, with no specific code, and the output keeps 7.
    EXPECT_NE(ReadRegistryNumber(HKEY_LOCAL_MACHINE, kConfigurationKey, u"Missing", &number),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
}

class RegistryWrite : public DeviceTest {};

// Each write stores exactly the byte count given: the text, its terminator and zero filler, with
// a text too long for the count cut so that its terminator still fits.
TEST_F(RegistryWrite, StoresExactlyTheByteCount) {
    CreateKey(HKEY_LOCAL_MACHINE, kGeneralKey);
    struct Case {
        const char16_t* text;
        DWORD bytes;
        const char16_t* stored;
    } cases[] = {
        {u"yes", 25, u"yes"},  // an odd count
        {u"no", 10, u"no"},          {u"ABCDEF", 15, u"ABCDEF"},
        {u"ABCDEFG", 15, u"ABCDEF"}, {u"TarvelSecurityForTreo", 10, u"Tarv"},
        {nullptr, 8, u""},           {u"", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each case checks that the stored size equals the requested count, so 25 bytes stay 25
        // even though that is odd. "ABCDEFG" in 15 bytes is cut to 6 units so the terminator fits
        // in bytes 12 and 13. "Tarv" plus terminator is exactly 10 bytes. A null text stores an
        // empty, zero-filled value.
        EXPECT_EQ(WriteRegistryText(HKEY_LOCAL_MACHINE, kGeneralKey, u"Value", c.text, c.bytes),
                  ERROR_SUCCESS);
        const auto raw = QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"Value");
        EXPECT_EQ(raw.type, REG_SZ);
        EXPECT_EQ(raw.bytes.size(), c.bytes);
        EXPECT_EQ(raw.Text(), c.stored);
        EXPECT_TRUE(raw.ZeroFilledAfterText());
    }
    // The previous case left a zero-byte value, so a size of 0 here shows that the refused
    // 502-byte write changed nothing.
    EXPECT_EQ(WriteRegistryText(HKEY_LOCAL_MACHINE, kGeneralKey, u"Value", u"x", 502),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"Value").bytes.size(), 0u);

    // Numbers are stored as REG_DWORD of exactly four bytes.
    EXPECT_EQ(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kGeneralKey, u"Uninstall", 1), ERROR_SUCCESS);
    const auto raw = QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"Uninstall");
    EXPECT_EQ(raw.type, REG_DWORD);
    EXPECT_EQ(raw.bytes.size(), 4u);
    EXPECT_EQ(raw.Number(), 1u);
}

// With no keys present, both setting writers fail with ERROR_FILE_NOT_FOUND and create neither
// key.
TEST_F(RegistryWrite, NeverCreatesAKey) {
    EXPECT_EQ(WriteSettingText(settings::TarvelLock, kYes), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(WriteSettingNumber(settings::Uninstall, 1), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kGeneralKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kTarvelKey));
}

// The same setting can take different counts: COData stores 10 bytes through the tag count but 30
// through its own count.
TEST_F(RegistryWrite, SettingsUseTheirNamedCounts) {
    CreateKey(HKEY_LOCAL_MACHINE, kGeneralKey);
    CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
    EXPECT_EQ(WriteSettingText(settings::TarvelLock, kYes), ERROR_SUCCESS);
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"TarvelLock").bytes.size(), 25u);
    EXPECT_EQ(WriteSettingTextBytes(settings::COData, u"H1", kCODataTagBytes), ERROR_SUCCESS);
    const auto tag = QueryRaw(HKEY_LOCAL_MACHINE, kSettingsKey, u"COData");
    EXPECT_EQ(tag.bytes.size(), 10u);
    EXPECT_EQ(tag.Text(), u"H1");
    EXPECT_EQ(WriteSettingText(settings::COData, u"5551234567"), ERROR_SUCCESS);
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kSettingsKey, u"COData").bytes.size(), 30u);

    // A text helper on a number (or the reverse) is refused rather than stored with a wrong type.
    EXPECT_EQ(WriteSettingText(settings::Uninstall, u"1"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WriteSettingNumber(settings::UnAssign, 1), ERROR_INVALID_PARAMETER);
    // The refused number write created no UnAssign value.
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"UnAssign").result, ERROR_FILE_NOT_FOUND);
}

// A missing flag is "no" to a "yes"-test and "set" to a "no"-test; only the exact texts count.
TEST_F(RegistryWrite, FixedBufferReadCutsAtTheArraySize) {
    // The array gives capacity 6, so the 21-unit text is cut to 5 units plus terminator and
    // reported as ERROR_INSUFFICIENT_BUFFER.
    SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, u"RLMLockFilter", u"TarvelSecurityForTreo");
    WCHAR flag[6] = {};
    EXPECT_EQ(ReadSettingText(settings::RLMLockFilter, flag), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(flag), u"Tarve");
}

TEST_F(RegistryWrite, FlagsReadThroughTheStore) {
    // No key exists yet, and a missing flag passes neither test: not "yes" and not "no".
    EXPECT_FALSE(SettingIsYes(settings::ASR));
    EXPECT_FALSE(SettingIsNo(settings::LockState));
    struct Case {
        std::u16string stored;
        bool yes;
        bool no;
    } cases[] = {
        {u"yes", true, false},   {u"no", false, true}, {u"Yes", false, false},
        {u"yes ", false, false}, {u"", false, false},  {std::u16string(300, u'y'), false, false},
    };
    for (const Case& c : cases) {
        // SetText creates the general key on the first pass. The 300-unit case stores 602 bytes,
        // more than the 500 bytes read in full above, so it is neither flag.
        SetText(HKEY_LOCAL_MACHINE, kGeneralKey, u"LockState", c.stored);
        EXPECT_EQ(SettingIsYes(settings::LockState) != FALSE, c.yes) << c.stored.size();
        EXPECT_EQ(SettingIsNo(settings::LockState) != FALSE, c.no) << c.stored.size();
    }
}

}  // namespace
