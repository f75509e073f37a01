// A remote lock end to end, as the owner of a lost handheld lives it: a LOCK by SMS brings up the
// lost-and-found lock screen in the chosen colour on the device's display and acknowledges the
// lock to the sender; the password typed on the screen unlocks it and sends the unlock
// acknowledgement with the failed attempts; a NOTE shows its note on the lock screen. The suite
// runs for real: sms_qz in the daemon, lap_qz in the authentication host.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

using Json = nlohmann::json;

constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kConfiguration[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration";
constexpr char kPasswordField[] = "1008";
constexpr char kOk[] = "40003";
constexpr char kClaimed[] = "claimed by {3AB4C10E-673C-494c-98A2-CC2E91A48115} (sms_qz.dll)\n";

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

class RemoteLockTest : public ::testing::Test {
  protected:
    // 21:05 on 31 January 2030, local time.
    RemoteLockTest()
        : device_(*platform::clock::FromSystemTime(SYSTEMTIME{2030, 1, 0, 31, 21, 5, 0, 0},
                                                   /*local=*/true)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }
    ToolResult OnTerminal(std::vector<std::string> args) const {
        return device_.OnTerminal(std::move(args));
    }

    void SetUpSuite() const {
        device_.BootWithSuite();
        // Lost-and-found colour 3 of the twelve: RGB(128, 255, 192).
        device_.RegSet(kConfiguration, "Color", "REG_DWORD", "3");
    }

    std::string WaitForScreen(const std::function<bool(const std::string&)>& done) const {
        return device_.WaitForScreen(done);
    }

    Json Outbox() const {
        const ToolResult outbox = Tool({"sms", "outbox", "--json"});
        EXPECT_EQ(outbox.code, 0) << outbox.err;
        return Json::parse(outbox.out)["messages"];
    }

    TestDevice device_;
};

// The acknowledgement's eight lines, with the action of its second line.
std::string Acknowledgement(const std::string& action) {
    return "\\[DADUVARE\\]\nAXN=" + action +
           "\nWID=[0-9A-Z]{1,5}\nTEL=5551234567\nEML=ann@example\\.com\nONT=013120300905\n"
           "TYP=User\nREM=";
}

TEST_F(RemoteLockTest, LockBySmsShowsTheLostAndFoundScreenAndAcknowledgesLockAndUnlock) {
    SetUpSuite();
    ASSERT_EQ(Tool({"sms", "receive", "+15551234", "TarvelSecurityForTreo LOCK secret1"}).out,
              kClaimed);
    const std::string locked =
        WaitForScreen([](const std::string& t) { return Matches(t, "\\(template 103\\)"); });
    EXPECT_TRUE(Matches(locked, "static 1003 \"Reward for Return\\.\"")) << locked;
    EXPECT_TRUE(Matches(locked, "dialog \\(template 103\\)[^\n]* background #80FFC0")) << locked;
    EXPECT_TRUE(Matches(locked, "static 1005 \"Ann Owner\"")) << locked;
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: Remote Lock");

    // The lock acknowledgement went out before the screen came up.
    Json outbox = Outbox();
    ASSERT_EQ(outbox.size(), 1u) << outbox.dump(2);
    EXPECT_EQ(outbox[0]["to"], "+15551234");
    EXPECT_EQ(outbox[0]["address_type"], "international");
    EXPECT_EQ(outbox[0]["message_class"], "1");
    EXPECT_TRUE(Matches(outbox[0]["text"], "^" + Acknowledgement("LOCK") + "$"))
        << outbox[0]["text"];

    // One wrong password, then the right one.
    ASSERT_EQ(Tool({"type", kPasswordField, "guess"}).code, 0);
    const ToolResult wrong = OnTerminal({"menu", kOk});
    EXPECT_TRUE(Matches(wrong.out, "Wrong Password!")) << wrong.out;
    ASSERT_EQ(Tool({"answer", "ok"}).code, 0);
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");
    ASSERT_EQ(Tool({"type", kPasswordField, std::string(5, '\b') + "secret1"}).code, 0);
    EXPECT_TRUE(IsStartScreen(OnTerminal({"menu", kOk}).out));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
    EXPECT_EQ(device_.RegGet(kGeneral, "LockState"), "no");

    outbox = Outbox();
    ASSERT_EQ(outbox.size(), 2u) << outbox.dump(2);
    EXPECT_EQ(outbox[1]["to"], "+15551234");
    EXPECT_TRUE(Matches(outbox[1]["text"], "^" + Acknowledgement("UNLOCK\\|1") + "$"))
        << outbox[1]["text"];
    const ToolResult listed = Tool({"sms", "outbox"});
    EXPECT_TRUE(Matches(listed.out,
                        "to \\+15551234 \\(international\\)\n    \\[DADUVARE\\]\n"
                        "    AXN=UNLOCK\\|1\n"))
        << listed.out;
}

TEST_F(RemoteLockTest, NoteBySmsShowsItsNoteOnTheLockScreen) {
    SetUpSuite();
    ASSERT_EQ(Tool({"sms", "receive", "+15551234",
                    "TarvelSecurityForTreo NOTE secret1 Please call 555 0101"})
                  .out,
              kClaimed);
    const std::string locked = WaitForScreen([](const std::string& t) {
        return Matches(t, "\\(template 103\\)") && Matches(t, "Please call 555 0101");
    });
    EXPECT_TRUE(Matches(locked, "\\| Please call 555 0101 +\\|")) << locked;
    const Json outbox = Outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_TRUE(Matches(outbox[0]["text"], "^" + Acknowledgement("NOTE") + "$"))
        << outbox[0]["text"];

    ASSERT_EQ(Tool({"type", kPasswordField, "secret1"}).code, 0);
    EXPECT_TRUE(IsStartScreen(OnTerminal({"menu", kOk}).out));
    EXPECT_TRUE(Matches(Outbox()[1]["text"], "^" + Acknowledgement("UNLOCK\\|0") + "$"));
    EXPECT_EQ(device_.RegGet(kConfiguration, "RLMNoteData1"), "");
}

// The device log keeps an audit trail of a remote lock, in the order it happened, and never the
// password, right or wrong. sms_qz runs in the daemon ("handheld"), lap_qz in the authentication
// host.
TEST_F(RemoteLockTest, TheDeviceLogKeepsEachStepOfTheLockAndNoPassword) {
    SetUpSuite();
    ASSERT_EQ(Tool({"sms", "receive", "+15557777", "TarvelSecurityForTreo LOCK wrong99"}).code, 0);
    ASSERT_EQ(Tool({"sms", "receive", "+15551234", "TarvelSecurityForTreo LOCK secret1"}).out,
              kClaimed);
    WaitForScreen([](const std::string& t) { return Matches(t, "\\(template 103\\)"); });
    for (const char* guess : {"guess", "\b\b\b\b\bmistake"}) {
        ASSERT_EQ(Tool({"type", kPasswordField, guess}).code, 0);
        ASSERT_EQ(Tool({"menu", kOk}).code, 0);
        ASSERT_EQ(Tool({"answer", "ok"}).code, 0);
    }
    ASSERT_EQ(Tool({"type", kPasswordField, std::string(7, '\b') + "secret1"}).code, 0);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    ASSERT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");

    const std::string log = Tool({"log"}).out;
    const char* steps[] = {
        "handheld: sms_qz: message from \\+15557777: refused: wrong password in a cleartext LOCK "
        "request",
        "handheld: lock requested \\(By: Remote Lock\\)",
        "handheld: sms_qz: message from \\+15551234: accepted cleartext LOCK request",
        "lasshost.exe: lap_qz: acknowledgement LOCK sent to \\+15551234",
        "lasshost.exe: lap_qz: lock shown \\(By: Remote Lock, requested by \\+15551234\\)",
        "lasshost.exe: lap_qz: wrong password \\(1 so far\\)",
        "lasshost.exe: lap_qz: wrong password \\(2 so far\\)",
        "lasshost.exe: lap_qz: acknowledgement UNLOCK\\|2 sent to \\+15551234",
        "lasshost.exe: lap_qz: unlocked with the password \\(By: Remote Lock; 2 wrong passwords "
        "so far\\)",
    };
    std::string pattern;
    for (const char* step : steps) {
        pattern += std::string(pattern.empty() ? "" : "[\\s\\S]*") + step + "\n";
    }
    EXPECT_TRUE(Matches(log, pattern)) << log;
    for (const char* secret : {"secret1", "wrong99", "guess", "mistake"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
}

}  // namespace
}  // namespace handheld::testing
