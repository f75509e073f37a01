// Remote lock set up in the configuration program as the owner does it, then tried by SMS: the
// owner opens tarvel, chooses Configure, proves the password, and on the configuration sheet's
// Lock Criteria page opens the Remote Lock Settings beside Remote Lock. From there the request
// filter dialog changes the word a LOCK request must carry, and the Lost and Found dialog the
// colour of the lock screen a remote lock brings up.
#include <gtest/gtest.h>

#include <regex>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kConfiguration[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration";
constexpr char kClaimed[] = "claimed by {3AB4C10E-673C-494c-98A2-CC2E91A48115} (sms_qz.dll)\n";

// The main dialog's Configure, the verify dialog's field, and the OK of every dialog on the way.
constexpr char kConfigure[] = "32781";
constexpr char kVerifyField[] = "1096";
constexpr char kOk[] = "32785";
// The Lock Criteria page's "..." beside Remote Lock.
constexpr char kRemoteLockButton[] = "1011";
// The Remote Lock Settings dialog's "..." of the request filter and of Lost and Found.
constexpr char kFilterButton[] = "1060";
constexpr char kLostAndFoundButton[] = "1291";
// The request filter dialog's type box and filter word.
constexpr char kRequestType[] = "1156";
constexpr char kFilterWord[] = "1159";
// The Lost and Found dialog's colour box and its switch.
constexpr char kColorBox[] = "1337";
// The lock screen's password field and OK.
constexpr char kLockField[] = "1008";
constexpr char kLockOk[] = "40003";

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

bool ShowsTemplate(const std::string& screen, int id) {
    return Matches(screen, "\\(template " + std::to_string(id) + "\\)");
}

class RemoteConfigTest : public ::testing::Test {
  protected:
    RemoteConfigTest()
        : device_(*platform::clock::FromSystemTime(SYSTEMTIME{2030, 1, 0, 31, 21, 5, 0, 0},
                                                   /*local=*/true)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }

    std::string WaitForTemplate(int id) const {
        return device_.WaitForScreen([id](const std::string& t) { return ShowsTemplate(t, id); });
    }

    // From the Start screen to the Remote Lock Settings dialog, as the owner goes. False when
    // this build's Configure has no configuration sheet to open (the main dialog comes back
    // after the password instead).
    bool OpenRemoteLockSettings() const {
        EXPECT_EQ(Tool({"start", "tarvel.exe"}).code, 0);
        WaitForTemplate(105);
        EXPECT_EQ(Tool({"menu", kConfigure}).code, 0);
        WaitForTemplate(118);
        EXPECT_EQ(Tool({"type", kVerifyField, kOwnerPassword}).code, 0);
        EXPECT_EQ(Tool({"menu", kOk}).code, 0);
        const std::string after = device_.WaitForScreen([](const std::string& t) {
            return ShowsTemplate(t, 115) || (ShowsTemplate(t, 105) && !ShowsTemplate(t, 118));
        });
        if (!ShowsTemplate(after, 115)) {
            return false;
        }
        EXPECT_EQ(Tool({"click", kRemoteLockButton}).code, 0);
        WaitForTemplate(114);
        return true;
    }

    std::string Receive(const std::string& text) const {
        const ToolResult received = Tool({"sms", "receive", "+15551234", text});
        EXPECT_EQ(received.code, 0) << received.err;
        return received.out;
    }

    void Unlock() const {
        ASSERT_EQ(Tool({"type", kLockField, kOwnerPassword}).code, 0);
        ASSERT_EQ(Tool({"menu", kLockOk}).code, 0);
        EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
    }

    TestDevice device_;
};

TEST_F(RemoteConfigTest, AChangedLockFilterWordIsTheOneALockSmsMustCarry) {
    device_.BootWithSuite();
    if (!OpenRemoteLockSettings()) {
        GTEST_SKIP() << "Configure opens no configuration sheet in this build";
    }
    // Cleartext is accepted at first run, so the filter's "..." is there.
    ASSERT_EQ(Tool({"click", kFilterButton}).code, 0);
    WaitForTemplate(122);
    ASSERT_EQ(Tool({"pick", kRequestType, "0"}).code, 0);  // "Lock Message"
    ASSERT_EQ(Tool({"type", kFilterWord, std::string(30, '\b') + "FoundMe"}).code, 0);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    WaitForTemplate(114);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    WaitForTemplate(115);
    EXPECT_EQ(device_.RegGet(kConfiguration, "RLMLockFilter"), "FoundMe");
    EXPECT_EQ(device_.RegGet(kConfiguration, "RLMData"), "LOCK");

    // The word of the first run is no longer ours; the new one locks.
    EXPECT_TRUE(Matches(Receive("TarvelSecurityForTreo LOCK secret1"), "(^|\\n)not claimed"));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
    EXPECT_EQ(Receive("FoundMe LOCK secret1"), kClaimed);
    WaitForTemplate(103);
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: Remote Lock");
    Unlock();
}

TEST_F(RemoteConfigTest, TheLostAndFoundColourChosenIsTheRemoteLockScreensColour) {
    device_.BootWithSuite();
    if (!OpenRemoteLockSettings()) {
        GTEST_SKIP() << "Configure opens no configuration sheet in this build";
    }
    // Lost and Found is on at first run, its "..." beside it.
    ASSERT_EQ(Tool({"click", kLostAndFoundButton}).code, 0);
    WaitForTemplate(139);
    ASSERT_EQ(Tool({"pick", kColorBox, "8"}).code, 0);  // "Pink": 255, 128, 192
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    WaitForTemplate(114);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    WaitForTemplate(115);
    EXPECT_EQ(device_.RegGet(kConfiguration, "Color"), "8");

    ASSERT_EQ(Receive("TarvelSecurityForTreo LOCK secret1"), kClaimed);
    const std::string locked = WaitForTemplate(103);
    EXPECT_TRUE(Matches(locked, "dialog \\(template 103\\)[^\n]* background #FF80C0")) << locked;
    Unlock();
}

}  // namespace
}  // namespace handheld::testing
