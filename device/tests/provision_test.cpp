// `handheld provision`: the store and the registrations of a completed first-run setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/notify.h"
#include "platform/host/phone.h"
#include "platform/host/registry.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "temp_root.h"
#include "verbs.h"

namespace {

int Tool(std::vector<std::string> args, std::string* err = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = handheld::RunTool(args);
    testing::internal::GetCapturedStdout();
    const std::string error = testing::internal::GetCapturedStderr();
    if (err != nullptr) {
        *err = error;
    }
    return code;
}

std::u16string Text(HKEY root, LPCWSTR key, LPCWSTR name) {
    WCHAR text[kTextReadLimitUnits] = {};
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return u"<no key>";
    }
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    const LONG rc =
        RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

std::u16string General(LPCWSTR name) {
    return Text(HKEY_LOCAL_MACHINE, kGeneralKey, name);
}

bool StoreExists() {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTarvelKey, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

class ProvisionTest : public ::testing::Test {
  protected:
    platform::testing::TempRoot root_;
};

TEST_F(ProvisionTest, WritesTheStoreAndRegistersTheEventTrigger) {
    ASSERT_EQ(Tool({"provision", "--password", "Secret 1!", "--owner-name", "Ann Owner",
                    "--owner-email", "ann@example.com", "--phone", "+15551234567"}),
              handheld::kExitOk);
    EXPECT_EQ(General(u"OwnerName"), u"Ann Owner");
    EXPECT_EQ(General(u"OwnerEmail"), u"ann@example.com");
    // No operator that keeps whole numbers: the last 10 characters, as the device page keeps.
    EXPECT_EQ(General(u"PhoneNumber"), u"5551234567");
    EXPECT_EQ(General(u"LockState"), u"no");
    EXPECT_EQ(General(u"UnAssign"), u"no");
    const std::u16string match_id = General(u"MatchID");
    WCHAR password[kPasswordMaxChars + 1] = {};
    ASSERT_TRUE(DecodeMatchId(match_id.c_str(), static_cast<int>(match_id.size()), password,
                              kPasswordMaxChars + 1));
    EXPECT_EQ(std::u16string(password), u"Secret 1!");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kLapKey, kActiveLapValue), u"lap_qz");
    // The platform's stock plugin is there to fall back to.
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, u"Comm\\Zadedodu\\LASSD\\LAP\\lap_pw", u"Dll"),
              u"lap_pw.dll");

    std::vector<LONG> events;
    for (const auto& registration : platform::notify::EventRegistrations()) {
        EXPECT_EQ(registration.app, u"Zadedodu.exe");
        events.push_back(registration.event);
    }
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<LONG>{2, 6, 7, 9, 11}));

    const auto watches = platform::notify::RegistryWatches();
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0].name, u"WirelessModeoff");
    EXPECT_EQ(watches[0].root, u"HKLM");
    EXPECT_EQ(watches[0].sub_key, u"System\\State\\Phone");
    EXPECT_EQ(watches[0].value_name, u"Cellular System Available");
    EXPECT_EQ(watches[0].app, u"Zadedodu.exe");
    EXPECT_EQ(watches[0].condition.ctComparisonType, REG_CT_EQUAL);
    EXPECT_EQ(watches[0].condition.dwMask, 0xFFFFFFFFu);
    EXPECT_EQ(watches[0].condition.TargetValue, 0u);
}

TEST_F(ProvisionTest, KeepsAWholeNumberOnTheNetworksThatDo) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPhoneStateKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string vodafone = u"Vodafone";
    RegSetValueExW(key, kCurrentOperatorName, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(vodafone.c_str()),
                   static_cast<DWORD>((vodafone.size() + 1) * 2));
    RegCloseKey(key);
    ASSERT_EQ(Tool({"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd",
                    "--phone", "+15551234567"}),
              handheld::kExitOk);
    EXPECT_EQ(General(u"PhoneNumber"), u"+15551234567");
}

TEST_F(ProvisionTest, WithoutAPhoneNumberTakesTheLinesOwn) {
    ASSERT_TRUE(platform::phone::SetOwnNumber(u"15551234567"));
    ASSERT_EQ(
        Tool({"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd"}),
        handheld::kExitOk);
    EXPECT_EQ(General(u"PhoneNumber"), u"5551234567");
}

TEST_F(ProvisionTest, ASetUpDeviceIsLeftAloneUnlessForced) {
    const std::vector<std::string> args = {"provision",      "--password", "first",
                                           "--owner-name",   "Ann",        "--owner-email",
                                           "ann@example.com"};
    ASSERT_EQ(Tool(args), handheld::kExitOk);
    const std::u16string match_id = General(u"MatchID");
    std::vector<std::string> second = args;
    second[2] = "second";
    std::string err;
    EXPECT_EQ(Tool(second, &err), handheld::kExitFailed);
    EXPECT_NE(err.find("already set up"), std::string::npos) << err;
    EXPECT_EQ(General(u"MatchID"), match_id);
    second.push_back("--force");
    EXPECT_EQ(Tool(second), handheld::kExitOk);
    EXPECT_NE(General(u"MatchID"), match_id);
}

TEST_F(ProvisionTest, BadInputWritesNothing) {
    const std::string long_password(30, 'p');
    const std::string long_name(25, 'n');
    const std::string long_email = std::string(45, 'e') + "@b.cd";  // 49 + 1
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"provision"}, handheld::kExitUsage},
        {{"provision", "--password", "pw", "--owner-name", "A"}, handheld::kExitUsage},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email"},
         handheld::kExitUsage},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd",
          "--bogus", "x"},
         handheld::kExitUsage},
        {{"provision", "--password", "pw", "--password", "pw", "--owner-name", "A", "--owner-email",
          "a@b.cd"},
         handheld::kExitUsage},
        {{"provision", "--password", "", "--owner-name", "A", "--owner-email", "a@b.cd"},
         handheld::kExitFailed},
        {{"provision", "--password", long_password, "--owner-name", "A", "--owner-email", "a@b.cd"},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", "", "--owner-email", "a@b.cd"},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", long_name, "--owner-email", "a@b.cd"},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email", long_email},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a.b@cd"},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b@c.d"},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd",
          "--phone", "555-1234"},
         handheld::kExitFailed},
        {{"provision", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd",
          "--phone", "123456789012345"},
         handheld::kExitFailed},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        EXPECT_EQ(Tool(c.args), c.code);
        EXPECT_FALSE(StoreExists());
        EXPECT_TRUE(platform::notify::EventRegistrations().empty());
    }
    // At the limits it is accepted.
    EXPECT_EQ(
        Tool({"provision", "--password", std::string(29, 'p'), "--owner-name", std::string(24, 'n'),
              "--owner-email", std::string(44, 'e') + "@b.cd", "--phone", "12345678901234"}),
        handheld::kExitOk);
}

}  // namespace
