/*
 * Drives DeliverIncoming end to end against registry rule registrations and the test rule client
 * module. Each test then checks which classes were offered a message (read from the call file the
 * clients append to), who claimed it, which clients were skipped and what the inbox list kept. The
 * fixture fixes the clock so arrival times are known, and at teardown it expects every client
 * module to be unloaded. Message texts carry directives that make each test client claim,
 * continue, fail or hold.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host/clock_seam.h"
#include "platform/host/device_root.h"
#include "platform/host/inbox.h"
#include "platform/module.h"
#include "platform/host/registry.h"
#include "platform/host/sms.h"
#include "platform/host/strings.h"
#include "recording_plugin.h"
#include "temp_root.h"
#include "test_rule_client.h"

namespace {

using platform::inbox::DeliverIncoming;
using platform::inbox::Inbox;

// 2024-03-05 06:07:08 UTC
constexpr std::int64_t kNowMs = 1709618828000;
// A well-formed class id that the test module does not serve, so its DllGetClassObject answers
// CLASS_E_CLASSNOTAVAILABLE.
constexpr WCHAR kUnknownClassText[] = u"{6E1A3C10-5B2F-4C81-9A44-0D7E2163A003}";

// One registration: the Rules value and, unless `module` is null, its server key.
struct Rule {
    const char16_t* name;
    DWORD type;
    DWORD enabled;
    const char16_t* module;
};

// Writes the rule value under the HKLM rules key. A REG_DWORD holds enabled, and any other type is
// stored as the REG_SZ "1", which is 4 bytes: the digit and its terminator. Unless module is null,
// it then sets the default value of CLSID\<name>\InprocServer32 under HKCR, sized to include the
// terminator.
void Register(const Rule& rule) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInboxSmsRulesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (rule.type == REG_DWORD) {
        RegSetValueExW(key, rule.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rule.enabled),
                       sizeof(DWORD));
    } else {
        RegSetValueExW(key, rule.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"1"), 4);
    }
    RegCloseKey(key);
    if (rule.module == nullptr)
        return;
    const std::u16string server = u"CLSID\\" + std::u16string(rule.name) + u"\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string module(rule.module);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   static_cast<DWORD>((module.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

// The classes the test clients saw, in order ("AB"), and the full lines.
std::vector<std::string> CallLines() {
    std::vector<std::string> lines;
    std::ifstream in(platform::DeviceRoot() / kTestRuleCallsFile);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
// Keeps the first character of each line, the class letter, so a call to A and then B gives "AB";
// a missing file gives an empty string.
std::string Calls() {
    std::string calls;
    for (const std::string& line : CallLines())
        calls += line.substr(0, 1);
    return calls;
}

// A failed read is reported as a test failure and counts as an empty list, so the checks after it
// still run.
std::vector<platform::inbox::InboxMessage> InboxList() {
    auto list = Inbox();
    EXPECT_TRUE(list.has_value()) << list.error();
    return list ? *list : std::vector<platform::inbox::InboxMessage>{};
}

class InboxDelivery : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::UseBuiltPrograms();
        // Fixes the clock so that arrival times, and the stamps the clients record, are known in
        // advance.
        platform::clock::SetFakeTime(kNowMs);
    }
    void TearDown() override {
        // Both checks require that no client module is left loaded after a test, so a test that
        // holds one must release it first.
        EXPECT_EQ(platform::inbox::FreeUnusedRuleClients(), 0);
        EXPECT_EQ(GetModuleHandleW(u"test_rule_client.dll"), nullptr);
        platform::clock::ClearFakeTime();
    }
    platform::testing::TempRoot root;
};

constexpr Rule kA = {kTestRuleAText, REG_DWORD, 1, u"test_rule_client.dll"};
constexpr Rule kB = {kTestRuleBText, REG_DWORD, 1, u"test_rule_client.dll"};

TEST_F(InboxDelivery, OffersTheMessageToEachEnabledClientUntilOneClaimsIt) {
    struct Case {
        const char* what;
        std::vector<Rule> rules;
        const char16_t* text;
        std::string calls;           // classes offered the message, in order
        const char16_t* claimed_by;  // null: kept in the inbox list
        // How many clients were passed over because their registration, module or call failed.
        std::size_t skipped;
    } cases[] = {
        {"no rule clients", {}, u"hello", "", nullptr, 0},
        {"the first claims", {kA, kB}, u"A=claim", "A", kTestRuleAText, 0},
        {"handled but continue", {kA, kB}, u"A=continue", "AB", nullptr, 0},
        {"the second claims", {kA, kB}, u"B=claim", "AB", kTestRuleBText, 0},
        {"registration order counts", {kB, kA}, u"A=claim B=claim", "B", kTestRuleBText, 0},
        {"a failing client is skipped", {kA, kB}, u"A=fail B=claim", "AB", kTestRuleBText, 1},
        {"a failing client cannot claim", {kA}, u"A=claim A=fail", "A", nullptr, 1},
        {"disabled",
         {{kTestRuleAText, REG_DWORD, 0, u"test_rule_client.dll"}, kB},
         u"A=claim",
         "B",
         nullptr,
         0},
        {"enabled is exactly 1",
         {{kTestRuleAText, REG_DWORD, 2, u"test_rule_client.dll"}},
         u"A=claim",
         "",
         nullptr,
         0},
        {"not a REG_DWORD",
         {{kTestRuleAText, REG_SZ, 1, u"test_rule_client.dll"}, kB},
         u"A=claim",
         "B",
         nullptr,
         1},
        {"no server key",
         {{kTestRuleAText, REG_DWORD, 1, nullptr}, kB},
         u"A=claim B=claim",
         "B",
         kTestRuleBText,
         1},
        {"module missing",
         {{kTestRuleAText, REG_DWORD, 1, u"no_such.dll"}, kB},
         u"A=claim B=claim",
         "B",
         kTestRuleBText,
         1},
        {"module is no server",
         {{kTestRuleAText, REG_DWORD, 1, u"lap_pw.dll"}, kB},
         u"A=claim B=claim",
         "B",
         kTestRuleBText,
         1},
        {"class not served",
         {{kUnknownClassText, REG_DWORD, 1, u"test_rule_client.dll"}, kB},
         u"B=claim",
         "B",
         kTestRuleBText,
         1},
        {"not a class id",
         {{u"sms_rule", REG_DWORD, 1, u"test_rule_client.dll"}, kB},
         u"B=claim",
         "B",
         kTestRuleBText,
         1},
    };
    // Each case gets a fresh device root, so the call file and the inbox database start empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::TempRoot device;
        platform::SetDeviceRoot(device.path());
        for (const Rule& rule : c.rules)
            Register(rule);

        // The case "a failing client cannot claim" works because the client checks fail before
        // claim: A=claim A=fail returns E_FAIL, and the message falls through to the inbox.
        auto delivery = DeliverIncoming(u"+15551234", c.text);
        ASSERT_TRUE(delivery.has_value()) << delivery.error();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(delivery->claimed_by, c.claimed_by == nullptr ? u"" : c.claimed_by);
        EXPECT_EQ(delivery->skipped.size(), c.skipped);
        const auto list = InboxList();
        if (c.claimed_by != nullptr) {
            // A claimed message is never stored, so its inbox id stays 0 and the list stays empty.
            EXPECT_EQ(delivery->inbox_id, 0);
            EXPECT_TRUE(list.empty());
        } else {
            // The unclaimed message is the only row, and its id is the one the delivery returned.
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(delivery->inbox_id, list[0].id);
            EXPECT_EQ(list[0].text, c.text);
        }
        // Every client module is let go once it allows it.
        EXPECT_EQ(GetModuleHandleW(u"test_rule_client.dll"), nullptr);
    }
    // Points the device root back at the fixture's directory, because each case's directory goes
    // away at the end of its iteration.
    platform::SetDeviceRoot(root.path());
}

TEST_F(InboxDelivery, ClientsSeeSenderTextAndArrivalTimeAndTheInboxKeepsThem) {
    Register(kA);
    ASSERT_TRUE(DeliverIncoming(u"+15551234", u"first message").has_value());
    // 61000 ms moves the fake clock from 06:07:08 to 06:08:09, the stamp the second and third
    // calls show.
    platform::clock::AdvanceFakeTime(61000);
    ASSERT_TRUE(DeliverIncoming(u"Operator", u"").has_value());  // an empty text is a message
    // A claims this one, so it is offered and logged but not kept, which leaves two messages in
    // the list below.
    ASSERT_TRUE(DeliverIncoming(u"+44 20 7946", u"A=claim").has_value());

    EXPECT_EQ(CallLines(), (std::vector<std::string>{
                               "A|+15551234|first message|2024-03-05T06:07:08",
                               "A|Operator||2024-03-05T06:08:09",
                               "A|+44 20 7946|A=claim|2024-03-05T06:08:09",
                           }));
    const auto list = InboxList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].from, u"+15551234");
    EXPECT_EQ(list[0].text, u"first message");
    EXPECT_EQ(list[0].time_ms, kNowMs);
    EXPECT_EQ(list[1].from, u"Operator");
    EXPECT_EQ(list[1].text, u"");
    EXPECT_EQ(list[1].time_ms, kNowMs + 61000);
    EXPECT_LT(list[0].id, list[1].id);
}

TEST_F(InboxDelivery, RefusesBadMessagesWithoutOfferingOrKeepingThem) {
    Register(kA);
    // The explicit length keeps the zero in the middle: three units, a, zero, b.
    const std::u16string with_zero(u"a\0b", 3);
    // One unit over the message data limit counted in WCHARs; longest sits exactly at the limit.
    const std::u16string too_long(SMS_MAX_MESSAGE_DATA / sizeof(WCHAR) + 1, u'x');
    const std::u16string longest(SMS_MAX_MESSAGE_DATA / sizeof(WCHAR), u'x');
    // A sender of SMS_MAX_ADDRESS_LENGTH units is refused, and one unit fewer passes below.
    const std::u16string long_sender(SMS_MAX_ADDRESS_LENGTH, u'1');
    struct Case {
        const char* what;
        std::u16string from;
        std::u16string text;
    } cases[] = {
        {"no sender", u"", u"hello"},
        {"zero in the text", u"+1555", with_zero},
        {"zero in the sender", with_zero, u"hello"},
        {"text too long", u"+1555", too_long},
        {"sender too long", long_sender, u"hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto delivery = DeliverIncoming(c.from, c.text);
        ASSERT_FALSE(delivery.has_value());
        EXPECT_FALSE(delivery.error().empty());
    }
    // Checked once after all the cases: no refused message reached a client or the inbox.
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(InboxList().empty());

    // The limits themselves pass.
    ASSERT_TRUE(DeliverIncoming(std::u16string(SMS_MAX_ADDRESS_LENGTH - 1, u'1'), longest));
    EXPECT_EQ(InboxList().size(), 1u);
}

TEST_F(InboxDelivery, AModuleWithWorkLeftStaysLoadedUntilItAllowsTheUnload) {
    Register(kA);
    // A=hold makes the module's DllCanUnloadNow answer S_FALSE, so freeing unused clients leaves
    // it loaded and returns 1.
    ASSERT_TRUE(DeliverIncoming(u"+1555", u"A=hold"));
    EXPECT_NE(GetModuleHandleW(u"test_rule_client.dll"), nullptr);
    EXPECT_EQ(platform::inbox::FreeUnusedRuleClients(), 1);
    EXPECT_NE(GetModuleHandleW(u"test_rule_client.dll"), nullptr);

    // The kept module is the one the next message reaches: its state carried over.
    ASSERT_TRUE(DeliverIncoming(u"+1555", u"A=release"));
    EXPECT_EQ(platform::inbox::FreeUnusedRuleClients(), 0);
    EXPECT_EQ(GetModuleHandleW(u"test_rule_client.dll"), nullptr);
}

TEST_F(InboxDelivery, SkippedClientsAreInTheDeviceLog) {
    // A module that cannot be loaded makes A a skipped client. Its skip message names the module
    // and appears word for word in device.log.
    Register({kTestRuleAText, REG_DWORD, 1, u"no_such.dll"});
    auto delivery = DeliverIncoming(u"+1555", u"hello");
    ASSERT_TRUE(delivery.has_value());
    ASSERT_EQ(delivery->skipped.size(), 1u);
    EXPECT_NE(delivery->skipped[0].find("no_such.dll"), std::string::npos);
    std::ifstream log(platform::DeviceRoot() / "device.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(delivery->skipped[0]), std::string::npos);
}

}  // namespace
