// The first-run pass against an empty device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/strings.h"
#include "registry_fixture.h"
#include "tarvel/first_run_store.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

namespace {

using shared_testing::CreateKey;
using shared_testing::DeviceTest;
using shared_testing::KeyExists;
using shared_testing::QueryRaw;

class FirstRunDefaults : public DeviceTest {
  protected:
    // EXPECT_TRUE is used because gtest's ASSERT macros only work in functions returning void. The
    // buffer holds kMatchIdChars characters plus the terminator.
    std::u16string StoredForm(LPCWSTR password) {
        WCHAR stored[kMatchIdChars + 1];
        EXPECT_TRUE(ComposeMatchId(password, u'k', stored, kMatchIdChars + 1));
        return stored;
    }
};

template <int N>
void CheckDefaults(const SettingValue* const (&values)[N]) {
    for (const SettingValue* v : values) {
        SCOPED_TRACE(platform::Utf16ToUtf8(v->name));
        const auto raw = QueryRaw(HKEY_LOCAL_MACHINE, v->key, v->name);
        // On a missing value ASSERT_EQ returns from CheckDefaults, so the rest of that array goes
        // unchecked.
        ASSERT_EQ(raw.result, ERROR_SUCCESS);
        EXPECT_EQ(raw.type, v->type);
        // The count is a fixed size, not the text's length. A 24-character name, for example, is
        // stored in 50 bytes.
        EXPECT_EQ(raw.bytes.size(), v->firstRunBytes);
        if (v->type == REG_DWORD) {
            EXPECT_EQ(raw.Number(), v->defaultNumber);
        } else if (v->defaultText != nullptr) {
            EXPECT_EQ(raw.Text(), v->defaultText);
            EXPECT_TRUE(raw.ZeroFilledAfterText());
        }
    }
}

TEST_F(FirstRunDefaults, WritesEveryDefaultWithItsFirstRunCount) {
    // The four arguments must land in OwnerName, OwnerEmail, PhoneNumber and MatchID, and the
    // password must match its stored form.
    const std::u16string matchId = StoredForm(u"Treo650");
    WriteFirstRunDefaults(u"Ada Owner", u"ada@example.com", u"5551234567", matchId.c_str());

    CheckDefaults(settings::kGeneralValues);
    CheckDefaults(settings::kSettingsValues);
    CheckDefaults(settings::kConfigurationValues);

    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"OwnerName").Text(), u"Ada Owner");
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"OwnerEmail").Text(), u"ada@example.com");
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"PhoneNumber").Text(), u"5551234567");
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"MatchID").Text(), matchId);
    EXPECT_TRUE(MatchesStoredPassword(u"Treo650"));

    // The state the other deliverables start from: protection on, the device unlocked.
    EXPECT_TRUE(SettingIsNo(settings::UnAssign));
    EXPECT_TRUE(SettingIsNo(settings::LockState));
    EXPECT_TRUE(SettingIsNo(settings::TarvelLock));
    EXPECT_TRUE(SettingIsYes(settings::ASR));
}

// The device's registry lists a key's values in the order they were first written.
std::vector<std::u16string> ValueNamesInOrder(LPCWSTR path) {
    // Returns an empty list when the key cannot be opened, which fails any comparison with an
    // expected order.
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[64];
        // The size is in characters and is reset on every pass, since each call overwrites it with
        // the returned name's length. A name of 64 characters or more ends the loop early.
        DWORD size = 64;
        // Enumeration stops at the first failing index, which is ERROR_NO_MORE_ITEMS once all
        // values are listed.
        if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // The returned size excludes the terminator, so the name takes exactly that many
        // characters.
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

TEST_F(FirstRunDefaults, WritesEachKeyInItsOrder) {
    // The lists follow WriteFirstRunDefaults' write order, so reordering its writes fails this
    // test even when every value is present.
    WriteFirstRunDefaults(u"Ada", u"a@b.c", u"1", StoredForm(u"x").c_str());
    using Names = std::vector<std::u16string>;
    EXPECT_EQ(ValueNamesInOrder(kGeneralKey),
              (Names{u"OwnerName", u"OwnerEmail", u"PhoneNumber", u"MatchID", u"QkAxs", u"PhAxs",
                     u"SmsIncomingPhoneNumber", u"AXN", u"LockState", u"TarvelLock", u"UnAssign",
                     u"LockImage", u"LockType", u"LockTime", u"Uninstall"}));
    EXPECT_EQ(ValueNamesInOrder(kSettingsKey),
              (Names{u"AutoLock", u"DNS", u"ShowOwner", u"ICE", u"CE", u"CEData", u"CallOwner",
                     u"COData", u"Hour", u"Minuit", u"AMPM"}));
    EXPECT_EQ(
        ValueNamesInOrder(kConfigurationKey),
        (Names{u"ASR",           u"SDCR",         u"BNO",        u"DBS",          u"WMO",
               u"ODS",           u"RemoteLock",   u"RLData",     u"RLMData",      u"RLMNoteFilter",
               u"RLMLockFilter", u"RLMNoteData1", u"Clock",      u"LockNote",     u"LNData1",
               u"whLocal",       u"whRemote",     u"whAuto",     u"whNetwork",    u"whoLocal",
               u"whoRemote",     u"whoAuto",      u"whoNetwork", u"LostAndFound", u"Reward",
               u"Color",         u"ChkColor",     u"LFCE",       u"LFCEData",     u"LFName",
               u"LFTagID",       u"LFPhone"}));
}

TEST_F(FirstRunDefaults, RegistersThePluginTheEventAndTheSmsRuleClient) {
    // Every text row must be 30 bytes whatever its length: "lap_qz" needs only 14 with its
    // terminator. A null name queries the key's default value, and a null text means the row's
    // number is compared.
    WriteFirstRunDefaults(u"Ada", u"a@b.c", u"", StoredForm(u"x").c_str());
    struct Expected {
        HKEY root;
        LPCWSTR key;
        LPCWSTR name;
        DWORD type;
        DWORD size;
        const char16_t* text;
        DWORD number;
    } rows[] = {
        {HKEY_LOCAL_MACHINE, kLapQzKey, u"Dll", REG_SZ, 30, u"lap_qz.dll", 0},
        {HKEY_LOCAL_MACHINE, kLapKey, u"ActiveLap", REG_SZ, 30, u"lap_qz", 0},
        {HKEY_LOCAL_MACHINE, kSuiteEventKey, u"AEFrequencyValue", REG_DWORD, 4, nullptr, 0},
        {HKEY_LOCAL_MACHINE, kSuiteEventKey, u"AEFrequencyType", REG_DWORD, 4, nullptr, 0},
        {HKEY_LOCAL_MACHINE, kSuiteEventKey, u"DisplayText", REG_SZ, 30, u"AE_EVERY_TIME", 0},
        {HKEY_LOCAL_MACHINE, kSuiteEventKey, u"FriendlyName", REG_SZ, 30, u"AE_EVERY_TIME", 0},
        {HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules",
         u"{3AB4C10E-673C-494c-98A2-CC2E91A48115}", REG_DWORD, 4, nullptr, 1},
        {HKEY_CLASSES_ROOT, u"CLSID\\{3AB4C10E-673C-494c-98A2-CC2E91A48115}\\InprocServer32",
         nullptr, REG_SZ, 30, u"sms_qz.dll", 0},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(platform::Utf16ToUtf8(row.key));
        const auto raw = QueryRaw(row.root, row.key, row.name);
        ASSERT_EQ(raw.result, ERROR_SUCCESS);
        EXPECT_EQ(raw.type, row.type);
        EXPECT_EQ(raw.bytes.size(), row.size);
        if (row.text != nullptr) {
            EXPECT_EQ(raw.Text(), row.text);
        } else {
            EXPECT_EQ(raw.Number(), row.number);
        }
    }
}

// The platform's own events get the policy only where the platform has their keys.
TEST_F(FirstRunDefaults, ConfiguresOnlyThePlatformEventsThatExist) {
    // Only three event keys exist before the run, one of them written in other letter case. Each
    // must get frequency value 5 and type 2.
    const std::u16string events = std::u16string(kAuthEventsKey) + u"\\";
    const std::u16string present[] = {events + kPlatformEventGuids[0],
                                      events + u"{578dcd29-9596-42E6-98c3-188c75bb4c04}",
                                      events + kPlatformEventGuids[11]};
    for (const auto& key : present) {
        CreateKey(HKEY_LOCAL_MACHINE, key.c_str());
    }
    WriteFirstRunDefaults(u"Ada", u"a@b.c", u"1", StoredForm(u"x").c_str());
    for (const auto& key : present) {
        SCOPED_TRACE(platform::Utf16ToUtf8(key));
        EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, key.c_str(), u"AEFrequencyValue").Number(), 5u);
        EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, key.c_str(), u"AEFrequencyType").Number(), 2u);
    }
    // Only indices 1 to 10 are checked for absence. Index 7 is skipped because the registry
    // matches key names without regard to letter case.
    for (int i = 1; i < 11; ++i) {
        if (i == 7) {
            continue;  // the one above in other letter case
        }
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (events + kPlatformEventGuids[i]).c_str())) << i;
    }
}

// The owner page takes up to 24 characters of name and 49 of e-mail. The e-mail address does
// not fit the first-run count once it is longer than 34 characters and is then stored with the
// owner dialog's count instead; everything else keeps its first-run count.
TEST_F(FirstRunDefaults, LongestOwnerTextsAreKeptWhole) {
    const std::u16string name(24, u'N');
    // 34 characters plus the terminator take 70 bytes and keep the first-run count. 35 characters
    // need 72, so that address, like the 49-character one, is stored in 100 bytes.
    const std::u16string shortEmail = std::u16string(30, u'e') + u"@b.cd";  // 35 characters
    const std::u16string longEmail = std::u16string(44, u'e') + u"@b.cd";   // 49 characters
    struct Case {
        std::u16string email;
        DWORD bytes;
    } cases[] = {{std::u16string(29, u'e') + u"@b.cd", 70}, {shortEmail, 100}, {longEmail, 100}};
    for (const Case& c : cases) {
        // Each pass rewrites the whole store. The name and the 14-digit number, kept whole here,
        // are checked after the last pass only.
        WriteFirstRunDefaults(name.c_str(), c.email.c_str(), u"12345678901234",
                              StoredForm(u"x").c_str());
        const auto email = QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"OwnerEmail");
        EXPECT_EQ(email.Text(), c.email);
        EXPECT_EQ(email.bytes.size(), c.bytes);
    }
    const auto stored = QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"OwnerName");
    EXPECT_EQ(stored.Text(), name);
    EXPECT_EQ(stored.bytes.size(), 50u);
    EXPECT_EQ(QueryRaw(HKEY_LOCAL_MACHINE, kGeneralKey, u"PhoneNumber").Text(), u"12345678901234");
}

}  // namespace
