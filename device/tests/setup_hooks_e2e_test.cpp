// The suite's setup library end to end through the tool: installation goes through tarvel's first
// run on the running device's screen (and is rolled back when the first run is abandoned), and
// removal asks for the owner's password in tarvel's uninstall dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kSettings[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings";
constexpr char kPelmora[] = "HKLM\\SOFTWARE\\Pelmora";
constexpr char kLap[] = "HKLM\\Comm\\Zadedodu\\LASSD\\LAP";
constexpr char kEvents[] = "HKLM\\System\\Notifications\\Events";
constexpr char kWatches[] = "HKLM\\System\\Notifications\\Registry";
constexpr char kTimers[] = "HKLM\\System\\Notifications\\Timers";
constexpr char kSmsRules[] = "HKLM\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
constexpr char kLockPassword[] = "1008";
constexpr char kLockOk[] = "40003";
constexpr char kSuite[][16] = {"tarvel.exe", "Zadedodu.exe", "lap_qz.dll", "sms_qz.dll",
                               "installhook.dll"};

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

std::int64_t StartMs() {
    return *platform::clock::FromSystemTime(SYSTEMTIME{2030, 3, 0, 4, 10, 0, 0, 0}, true);
}

class SetupHooksTest : public ::testing::Test {
  protected:
    SetupHooksTest() : device_(StartMs()) {}

    void SetUp() override {
        // The suite as it is shipped: the build's programs with the setup library beside them.
        source_ = device_.root() / "suite";
        fs::create_directories(source_);
        for (const char* name :
             {"tarvel.exe", "Zadedodu.exe", "lap_qz.dll", "sms_qz.dll", "lap_pw.dll"}) {
            fs::copy_file(fs::path(HANDHELD_PROGRAM_DIR) / name, source_ / name);
        }
        fs::copy_file(INSTALLHOOK_DLL, source_ / "installhook.dll");
        device_.Boot();
    }

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }

    ToolResult Install() const { return Tool({"install", "--from", source_.string()}); }

    // The suite's files in the device's program folder.
    std::vector<std::string> Installed() const {
        std::vector<std::string> found;
        for (const char* name : kSuite) {
            if (fs::exists(device_.root() / "Windows" / name)) {
                found.emplace_back(name);
            }
        }
        return found;
    }

    // The installer's thread ends a job in its own time once tarvel has ended: waits for the job's
    // end (the hooks log what they answered before it), then whether the device log says `line`.
    bool LogSays(const std::string& line) const {
        return !device_.WaitForSetupJob().empty() &&
               Tool({"log"}).out.find(line) != std::string::npos;
    }

    // Installed and set up through the first run the installation started.
    void InstallAndSetUp() const {
        const ToolResult installed = Install();
        ASSERT_EQ(installed.code, 0) << installed.err;
        ASSERT_TRUE(Matches(installed.out,
                            "Install_Exit waits: tarvel shows its first run's "
                            "welcome page \\(template 123\\)"))
            << installed.out;
        const ToolResult provisioned = Tool({"provision", "--password", "secret1", "--owner-name",
                                             "Ann Owner", "--owner-email", "ann@example.com"});
        ASSERT_EQ(provisioned.code, 0) << provisioned.err;
        // The installation ends with the first run it waited for.
        ASSERT_TRUE(LogSays("install: Install_Exit answered 0"));
    }

    // Locks on the next wake-up and unlocks with the owner's password.
    void LocksAndUnlocks() const {
        device_.RegSet(kSettings, "AutoLock", "REG_SZ", "Power off");
        ASSERT_EQ(Tool({"event", "wake"}).code, 0);
        device_.WaitForScreen(
            [](const std::string& t) { return Matches(t, "\\(template 103\\)"); });
        ASSERT_EQ(Tool({"type", kLockPassword, "secret1"}).code, 0);
        ASSERT_EQ(Tool({"menu", kLockOk}).code, 0);
        device_.WaitForScreen(IsStartScreen);
        EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
    }

    std::string Dump(const char* key) const { return Tool({"reg", "dump", key}).out; }

    TestDevice device_;
    fs::path source_;
};

TEST_F(SetupHooksTest, AnInstallationIsDoneWhenItsFirstRunIsCompleted) {
    InstallAndSetUp();
    EXPECT_EQ(Installed().size(), std::size(kSuite));
    EXPECT_EQ(device_.RegGet(kGeneral, "OwnerName"), "Ann Owner");
    LocksAndUnlocks();
}

// Cancel on the set-password page abandons the first run the way tarvel does: it ends with 0 and
// stores nothing. Install_Exit only sees the 0, so the suite stays installed on a device that was
// never set up; its removal then asks nothing.
TEST_F(SetupHooksTest, AnAbandonedFirstRunLeavesADeviceNeverSetUpThatIsRemovedWithoutAPrompt) {
    const std::string before = Tool({"reg", "export", "-"}).out;
    ASSERT_EQ(Install().code, 0);
    ASSERT_EQ(Tool({"menu", "Start Here"}).code, 0);
    device_.WaitForScreen([](const std::string& t) { return Matches(t, "\\(template 119\\)"); });
    ASSERT_EQ(Tool({"menu", "Cancel"}).code, 0);
    ASSERT_TRUE(LogSays("install: Install_Exit answered 0"));
    EXPECT_EQ(Installed().size(), std::size(kSuite));
    EXPECT_EQ(Dump(kPelmora), "");
    EXPECT_EQ(Tool({"reg", "export", "-"}).out, before);

    const ToolResult removed = Tool({"uninstall"});
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_TRUE(Matches(removed.out, "^removed ")) << removed.out;
    EXPECT_FALSE(Matches(removed.out, "waits")) << removed.out;
    EXPECT_EQ(Installed(), std::vector<std::string>{});
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
}

TEST_F(SetupHooksTest, ACancelledRemovalKeepsEverySetting) {
    InstallAndSetUp();
    const std::string settings = Dump(kPelmora);
    const std::string lap = Dump(kLap);
    const ToolResult asked = Tool({"uninstall"});
    ASSERT_EQ(asked.code, 0) << asked.err;
    EXPECT_TRUE(Matches(asked.out,
                        "Uninstall_Init waits: tarvel shows its uninstall password "
                        "dialog \\(template 138\\)"))
        << asked.out;
    ASSERT_EQ(Tool({"menu", "Cancel"}).code, 0);
    ASSERT_TRUE(LogSays("uninstall: cancelled"));
    EXPECT_EQ(Installed().size(), std::size(kSuite));
    // Cancel answers with Uninstall = 0; everything else is as it was.
    EXPECT_EQ(device_.RegGet(kGeneral, "Uninstall"), "0");
    EXPECT_EQ(Dump(kLap), lap);
    EXPECT_EQ(Dump(kPelmora).size(), settings.size());
    LocksAndUnlocks();
}

TEST_F(SetupHooksTest, AConfirmedRemovalTakesTheSuiteAway) {
    InstallAndSetUp();
    const std::string timers = Dump(kTimers);
    const std::string rules = Dump(kSmsRules);
    ASSERT_TRUE(Matches(Dump(kEvents), "Zadedodu\\.exe"));

    const ToolResult wrong = Tool({"uninstall", "--password", "not-it"});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(Matches(wrong.err, "Wrong Password")) << wrong.err;
    EXPECT_EQ(Installed().size(), std::size(kSuite));

    const ToolResult right = Tool({"uninstall", "--password", "secret1"});
    ASSERT_EQ(right.code, 0) << right.out << right.err;
    EXPECT_TRUE(Matches(right.out, "^removed ")) << right.out;
    EXPECT_EQ(Installed(), std::vector<std::string>{});
    EXPECT_EQ(Dump(kPelmora), "");
    EXPECT_EQ(device_.RegGet(kLap, "ActiveLap"), "lap_pw");
    EXPECT_FALSE(Matches(Dump(kEvents), "Zadedodu\\.exe"));
    EXPECT_FALSE(Matches(Dump(kWatches), "WirelessModeoff"));
    // The daily lock time and the SMS rule client stay.
    EXPECT_EQ(Dump(kTimers), timers);
    EXPECT_EQ(Dump(kSmsRules), rules);

    // A program that asks for the user now goes to the platform's own plugin, which lets it
    // through at once: no lock screen.
    ASSERT_TRUE(device_.CopyProgram("device_probe.exe"));
    ASSERT_EQ(Tool({"start", "device_probe.exe", "verify"}).code, 0);
    EXPECT_TRUE(
        Matches(Tool({"ps", "--wait"}).out, "device_probe\\.exe[^\n]*\"verify\"[^\n]*exit 0"));
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
}

}  // namespace
}  // namespace handheld::testing
