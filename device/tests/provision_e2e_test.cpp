// `handheld provision` end to end: the configuration program's first run gone through on a running
// device's screen, and nothing but what tarvel writes in the registry afterwards; a first run that
// fails says where and writes nothing.
#include <gtest/gtest.h>

#include <regex>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

// Registry keys the tests read and set through the device's RegGet and RegSet, in the form the reg
// verb takes.
constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kSettings[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings";
// Passed as they stand to the type and menu verbs on the lock page.
constexpr char kLockPassword[] = "1008";
constexpr char kLockOk[] = "40003";

// Both devices in the registry comparison start from this one fixed time, so anything the first
// run writes that depends on the clock can match.
std::int64_t StartMs() {
    return *platform::clock::FromSystemTime(SYSTEMTIME{2030, 3, 0, 4, 10, 0, 0, 0}, true);
}

// regex_search matches anywhere in text, not only the whole string; the ECMAScript pattern is
// compiled again on every call.
bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

// The three arguments every provision needs; tests append --phone or --force after them.
std::vector<std::string> ProvisionArgs(const std::string& password, const std::string& name,
                                       const std::string& email) {
    return {"provision", "--password", password, "--owner-name", name, "--owner-email", email};
}

class ProvisionTest : public ::testing::Test {
  protected:
    ProvisionTest() : device_(StartMs()) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }

    // The whole registry as `reg export` writes it.
    std::string Registry() const {
        // "-" sends the export to standard output; a failed export is recorded as a test failure,
        // but its output is still returned.
        const ToolResult exported = Tool({"reg", "export", "-"});
        EXPECT_EQ(exported.code, 0) << exported.err;
        return exported.out;
    }

    // Each run of tarvel the device logged, once every program has ended.
    std::vector<std::string> TarvelRuns() const {
        const std::string ps = Tool({"ps", "--wait"}).out;
        std::vector<std::string> runs;
        // Each match runs from the program name to the end of its line, one per run that ps lists.
        const std::regex line("tarvel\\.exe[^\n]*");
        for (auto it = std::sregex_iterator(ps.begin(), ps.end(), line);
             it != std::sregex_iterator(); ++it) {
            runs.push_back(it->str());
        }
        return runs;
    }

    TestDevice device_;
};

TEST_F(ProvisionTest, AFreshDeviceLocksOnAnEventAndUnlocksWithThePassword) {
    device_.Boot();
    ASSERT_EQ(Tool({"install"}).code, 0);
    // The owner page starts from the control panel's record; provision replaces it.
    ASSERT_EQ(Tool({"owner", "set", "--name", "Previous Owner", "--email", "old@example.com"}).code,
              0);
    std::vector<std::string> args = ProvisionArgs("Secret 1!", "Ann Owner", "ann@example.com");
    // "+15551234567" has twelve characters, so the expected page text and PhoneNumber value both
    // lack the leading "+1".
    args.insert(args.end(), {"--phone", "+15551234567"});
    const ToolResult provisioned = Tool(args);
    ASSERT_EQ(provisioned.code, 0) << provisioned.err;
    // No operator that keeps whole numbers: the device page shows the last ten characters.
    EXPECT_TRUE(Matches(provisioned.out, "the device page showed the number \"5551234567\""))
        << provisioned.out;
    // A count of one shows that no second run was started.
    EXPECT_EQ(TarvelRuns().size(), 1u);
    // The installation's own first run, taken over.
    EXPECT_TRUE(Matches(TarvelRuns().at(0),
                        "\"/register\" \\(the setup library's Install_Exit\\): exit 0$"))
        << TarvelRuns().at(0);
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
    EXPECT_EQ(device_.RegGet(kGeneral, "OwnerName"), "Ann Owner");
    EXPECT_EQ(device_.RegGet(kGeneral, "OwnerEmail"), "ann@example.com");
    EXPECT_EQ(device_.RegGet(kGeneral, "PhoneNumber"), "5551234567");

    // AutoLock is written straight into the registry, then the wake event brings up the lock page,
    // which must show the owner name provision stored.
    device_.RegSet(kSettings, "AutoLock", "REG_SZ", "Power off");
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    const std::string locked = device_.WaitForScreen(
        [](const std::string& t) { return Matches(t, "\\(template 103\\)"); });
    EXPECT_TRUE(Matches(locked, "static 1005 \"Ann Owner\"")) << locked;
    // Typing the password and pressing OK must return to the start screen and leave TarvelLock at
    // "no".
    ASSERT_EQ(Tool({"type", kLockPassword, "Secret 1!"}).code, 0);
    ASSERT_EQ(Tool({"menu", kLockOk}).code, 0);
    device_.WaitForScreen(IsStartScreen);
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
}

TEST_F(ProvisionTest, TheRegistryHoldsWhatTarvelWroteAndNothingElse) {
    device_.Boot();
    ASSERT_EQ(Tool({"install"}).code, 0);
    const ToolResult provisioned = Tool(ProvisionArgs("pw1234", "Ann Owner", "ann@example.com"));
    ASSERT_EQ(provisioned.code, 0) << provisioned.err;

    // The same first run by hand on a second device, on the same clock.
    TestDevice by_hand(StartMs());
    by_hand.Boot();
    // The installation starts the first run on the screen.
    ASSERT_EQ(by_hand.Tool({"install"}).code, 0);
    // Waits until the first run's page is on the screen, so the first menu step is not sent before
    // the page can take it.
    by_hand.WaitForScreen([](const std::string& t) { return Matches(t, "\\(template 123\\)"); });
    // The password is typed on two pages, two pages are passed with Next, the owner fields are
    // filled, Done is pressed and escape is sent last; the field ids are used as they stand.
    const std::vector<std::vector<std::string>> steps = {
        {"menu", "Start Here"},
        {"type", "1123", "pw1234"},
        {"menu", "Next"},
        {"type", "1128", "pw1234"},
        {"menu", "Next"},
        {"menu", "Next"},
        {"type", "1142", "Ann Owner"},
        {"type", "1143", "ann@example.com"},
        {"menu", "Done"},
        {"key", "escape"},
    };
    for (const auto& step : steps) {
        const ToolResult done = by_hand.Tool(step);
        // The first failing step stops the test and is named by its verb and first argument.
        ASSERT_EQ(done.code, 0) << step[0] << " " << step[1] << ": " << done.err;
    }
    EXPECT_TRUE(Matches(by_hand.Tool({"ps", "--wait"}).out, "tarvel\\.exe[^\n]*exit 0\n"));
    // The two whole exports must be equal, so provision wrote exactly what the hand-made run wrote
    // on a device started at the same time.
    EXPECT_EQ(Registry(), by_hand.Tool({"reg", "export", "-"}).out);
}

TEST_F(ProvisionTest, AFailedFirstRunSaysWhereAndWritesNothing) {
    device_.Boot();
    device_.InstallSuite();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"radio off", ProvisionArgs("pw", "Ann", "ann@example.com"),
         "\"Start Here\" on the welcome page did not lead to the set-password page \\(template "
         "119\\): it showed the message box \"       Wireless mode is Off \": \"Wireless mode is "
         "Off and it needs to be turned on\\. Please turn it on now\\.\""},
        {"bad e-mail", ProvisionArgs("pw", "Ann", "ann.owner@example"),
         "\"Done\" on the owner page did not lead to the main settings dialog \\(template 105\\): "
         "it showed the message box \"Oops\\.\\.\\.\": \"Improper Entry!\""},
        {"password over 25", ProvisionArgs(std::string(26, 'p'), "Ann", "ann@example.com"),
         "typing the password on the set-password page brought up the message box "
         "\"Oops\\.\\.\\.\": \"You have exeed the length!\""},
        {"empty name", ProvisionArgs("pw", "", "ann@example.com"),
         "the message box \"Oops\\.\\.\\.\": \"Please Complete the form!\""},
        {"name over 24", ProvisionArgs("pw", std::string(25, 'n'), "ann@example.com"),
         "the owner page's name field took \"n{24}\" of \"n{25}\""},
    };
    // The cases run one after another on the same device; the registry snapshot and run count are
    // taken anew for each, so they measure only that case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool radio_off = std::string(c.what) == "radio off";
        // The radio is turned off only for its own case and on again at its end, so later cases
        // run with it on.
        if (radio_off) {
            ASSERT_EQ(Tool({"radio", "off"}).code, 0);
        }
        const std::string before = Registry();
        const std::size_t runs = TarvelRuns().size();
        const ToolResult failed = Tool(c.args);
        // Every failure exits with 1, and the error must both say which step went wrong and end
        // with the closing line.
        EXPECT_EQ(failed.code, 1);
        EXPECT_TRUE(Matches(failed.err, c.says)) << failed.err;
        EXPECT_TRUE(Matches(failed.err,
                            "tarvel\\.exe was closed \\(exit code 0\\), the first run "
                            "abandoned; nothing was written\n$"))
            << failed.err;
        EXPECT_EQ(Registry(), before);
        // A failed provision still counts one run, since the first run was started before it
        // failed.
        EXPECT_EQ(TarvelRuns().size(), runs + 1);
        EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
        if (radio_off) {
            ASSERT_EQ(Tool({"radio", "on"}).code, 0);
        }
    }
}

TEST_F(ProvisionTest, ASetUpDeviceIsLeftAloneUnlessForced) {
    device_.BootWithSuite();
    const std::string set_up = Registry();
    const std::size_t runs = TarvelRuns().size();

    // Without --force a set-up device is refused before any run starts, so the run count and
    // registry stay as they were.
    const ToolResult again = Tool(ProvisionArgs("second2", "Bo Lee", "bo@example.com"));
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(Matches(again.err, "is already set up")) << again.err;
    EXPECT_EQ(TarvelRuns().size(), runs);
    EXPECT_EQ(Registry(), set_up);

    // Forced, the first run runs again; failing, it puts the store back as it was.
    std::vector<std::string> forced = ProvisionArgs("second2", "Bo Lee", "bo.example");
    forced.push_back("--force");
    const ToolResult refused = Tool(forced);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(Matches(refused.err, "Improper Entry!")) << refused.err;
    EXPECT_EQ(Registry(), set_up);

    forced = ProvisionArgs("second2", "Bo Lee", "bo@example.com");
    forced.push_back("--force");
    const ToolResult redone = Tool(forced);
    ASSERT_EQ(redone.code, 0) << redone.err;
    // Two runs more: the refused forced run and this one; the unforced attempt added none.
    EXPECT_EQ(TarvelRuns().size(), runs + 2);
    EXPECT_EQ(device_.RegGet(kGeneral, "OwnerName"), "Bo Lee");
    EXPECT_EQ(device_.RegGet(kGeneral, "OwnerEmail"), "bo@example.com");
}

}  // namespace
}  // namespace handheld::testing
