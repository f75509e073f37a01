// Calls during a remote lock, as the owner and a finder of a lost handheld live them: while the
// lost-and-found screen is up a stranger's call is dropped and the owner's own number rings
// through; before and after the lock nobody screens. Rung through the handheld tool, screened by
// lap_qz in the authentication host, read back from the call log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

using Json = nlohmann::json;

constexpr char kSettings[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings";
constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kStranger[] = "+15559990000";
// The owner's home number as the contact card holds it, and as the network shows it.
constexpr char kOwnerCard[] = "+1 (555) 000-1111";
constexpr char kOwnerCalls[] = "+15550001111";

class CallTest : public ::testing::Test {
  protected:
    // 9:30 on 2 March 2030, local time.
    CallTest()
        : device_(*platform::clock::FromSystemTime(SYSTEMTIME{2030, 3, 0, 2, 9, 30, 0, 0},
                                                   /*local=*/true)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }
    ToolResult OnTerminal(std::vector<std::string> args) const {
        return device_.OnTerminal(std::move(args));
    }

    std::string Ring(const std::string& number) const {
        const ToolResult rung = number.empty() ? Tool({"call", "incoming", "--withheld"})
                                               : Tool({"call", "incoming", number});
        EXPECT_EQ(rung.code, 0) << rung.err;
        return rung.out;
    }

    TestDevice device_;
};

TEST_F(CallTest, DuringARemoteLockAStrangersCallIsDroppedAndTheOwnersRingsThrough) {
    device_.BootWithSuite();
    // The owner's contact card, found by the owner's e-mail; its home number is the one let
    // through.
    ASSERT_EQ(Tool({"contacts", "add", "--name", "Ann Owner", "--email", "ann@example.com",
                    "--home", kOwnerCard})
                  .code,
              0);
    device_.RegSet(kSettings, "COData", "REG_SZ", "H1");

    EXPECT_EQ(Ring(kStranger), "call #1 from +15559990000: ringing: nobody screens calls\n");

    ASSERT_EQ(Tool({"sms", "receive", "+15551234", "TarvelSecurityForTreo LOCK secret1"}).code, 0);
    device_.WaitForScreen(
        [](const std::string& t) { return t.find("(template 103)") != std::string::npos; });

    EXPECT_EQ(Ring(kStranger), "call #2 from +15559990000: dropped\n");
    EXPECT_EQ(Ring(kOwnerCalls), "call #3 from +15550001111: let through\n");
    // The screen leaves a withheld number alone.
    EXPECT_EQ(Ring(""), "call #4 from a withheld number: ringing: not screened\n");
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");

    ASSERT_EQ(Tool({"type", "1008", "secret1"}).code, 0);
    EXPECT_TRUE(IsStartScreen(OnTerminal({"menu", "40003"}).out));
    EXPECT_EQ(Ring(kStranger), "call #5 from +15559990000: ringing: nobody screens calls\n");

    const ToolResult log = Tool({"call", "log", "--json"});
    ASSERT_EQ(log.code, 0) << log.err;
    std::vector<std::string> outcomes;
    const Json calls = Json::parse(log.out)["calls"];
    for (const Json& call : calls) {
        EXPECT_EQ(call["direction"], "incoming");
        EXPECT_EQ(call["time"], "2030-03-02T09:30:00");
        outcomes.push_back(call["number"].get<std::string>() + " " +
                           call["outcome"].get<std::string>());
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"+15559990000 ringing", "+15559990000 dropped",
                                                  "+15550001111 accepted", " ringing",
                                                  "+15559990000 ringing"}));
    EXPECT_EQ(Tool({"call", "log"}).out,
              "#1 2030-03-02T09:30:00 from +15559990000: not screened\n"
              "#2 2030-03-02T09:30:00 from +15559990000: dropped\n"
              "#3 2030-03-02T09:30:00 from +15550001111: let through\n"
              "#4 2030-03-02T09:30:00 from a withheld number: not screened\n"
              "#5 2030-03-02T09:30:00 from +15559990000: not screened\n");
}

TEST_F(CallTest, ABadNumberIsRefusedAndNothingIsLogged) {
    device_.Boot();
    for (const std::string& number :
         std::vector<std::string>{"555-CALL-ME", std::string(41, '5'), "  "}) {
        SCOPED_TRACE(number);
        const ToolResult rung = Tool({"call", "incoming", number});
        EXPECT_EQ(rung.code, 1);
        EXPECT_NE(rung.err.find("handheld call: "), std::string::npos) << rung.err;
    }
    EXPECT_EQ(Tool({"call", "incoming"}).code, 2);
    EXPECT_EQ(Tool({"call", "log"}).out, "the call log is empty\n");
}

}  // namespace
}  // namespace handheld::testing
