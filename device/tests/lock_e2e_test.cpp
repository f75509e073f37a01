// A lock end to end on a running device: the authentication host shows lap_qz's lock screen on the
// device's display, the person on the other side uses the screen through the handheld tool, and
// the lock survives the host being killed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kSettings[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings";
constexpr char kPasswordField[] = "1008";
constexpr char kOk[] = "40003";

std::int64_t LocalMs(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    return *platform::clock::FromSystemTime(SYSTEMTIME{year, month, 0, day, hour, minute, 0, 0},
                                            /*local=*/true);
}

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

class LockTest : public ::testing::Test {
  protected:
    LockTest() : device_(LocalMs(2030, 1, 31, 21, 5)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }
    ToolResult OnTerminal(std::vector<std::string> args) const {
        return device_.OnTerminal(std::move(args));
    }

    // A device with the suite, its owner and password, that locks when it wakes up.
    void SetUpLockingDevice() const {
        device_.BootWithSuite();
        device_.RegSet(kSettings, "AutoLock", "REG_SZ", "Power off");
    }

    std::string WaitForScreen(const std::function<bool(const std::string&)>& done) const {
        return device_.WaitForScreen(done);
    }

    std::string WaitForLockScreen() const {
        return WaitForScreen([](const std::string& t) { return Matches(t, "\\(template 103\\)"); });
    }

    // The programs the device started, once they have all ended.
    std::string EndedPrograms() const { return Tool({"ps", "--wait"}).out; }

    int HostPid() const {
        const ToolResult status = Tool({"status"});
        std::smatch match;
        if (std::regex_search(status.out, match, std::regex(R"(authentication host: pid (\d+))"))) {
            return std::stoi(match[1]);
        }
        return 0;
    }

    TestDevice device_;
};

TEST_F(LockTest, WakeShowsTheLockScreenAndOnlyTheRightPasswordUnlocks) {
    SetUpLockingDevice();
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    const std::string locked = WaitForLockScreen();
    EXPECT_TRUE(Matches(locked, "edit 1008")) << locked;
    EXPECT_TRUE(Matches(locked, "static 1005 \"Ann Owner\"")) << locked;
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");

    const ToolResult typed = Tool({"type", kPasswordField, "guess"});
    ASSERT_EQ(typed.code, 0) << typed.err;
    const ToolResult wrong = OnTerminal({"menu", kOk});
    ASSERT_EQ(wrong.code, 0) << wrong.err;
    EXPECT_TRUE(Matches(wrong.out, "Wrong Password!")) << wrong.out;
    EXPECT_TRUE(Matches(wrong.out, "\"Oops...\"")) << wrong.out;
    const ToolResult answered = OnTerminal({"answer", "ok"});
    ASSERT_EQ(answered.code, 0) << answered.err;
    EXPECT_FALSE(Matches(answered.out, "Wrong Password!")) << answered.out;
    EXPECT_TRUE(Matches(answered.out, "\\(template 103\\)")) << answered.out;
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");

    // The field kept the wrong text: take it back before typing the password.
    ASSERT_EQ(Tool({"type", kPasswordField, std::string(5, '\b') + "secret1"}).code, 0);
    const ToolResult unlocked = OnTerminal({"menu", kOk});
    ASSERT_EQ(unlocked.code, 0) << unlocked.err;
    EXPECT_TRUE(IsStartScreen(unlocked.out));
    EXPECT_TRUE(Matches(EndedPrograms(),
                        "Zadedodu.exe \\[pid \\d+\\] \"AppRunAfterWakeup\" "
                        "\\(event wake\\): exit 0\n"));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
    EXPECT_EQ(device_.RegGet(kGeneral, "LockState"), "no");
    const std::string log = Tool({"log"}).out;
    EXPECT_TRUE(Matches(log,
                        "Zadedodu.exe: lock requested \\(By: Screen on\\)\n[\\s\\S]*"
                        "lasshost.exe: lap_qz: lock shown \\(By: Screen on\\)\n[\\s\\S]*"
                        "lasshost.exe: lap_qz: wrong password \\(1 so far\\)\n[\\s\\S]*"
                        "lasshost.exe: lap_qz: unlocked with the password \\(By: Screen on; 1 "
                        "wrong passwords so far\\)\n[\\s\\S]*"
                        "Zadedodu.exe: exit 0\n"))
        << log;
    EXPECT_EQ(log.find("secret1"), std::string::npos) << log;
}

// `--wait` says what the program it waits for waits for, before it blocks; `status` says the
// device is locked while the authentication is pending.
TEST_F(LockTest, WaitSaysTheProgramWaitsForTheUnlock) {
    SetUpLockingDevice();
    EXPECT_TRUE(Matches(Tool({"status"}).out, "\nnot locked\n"));
    ToolProcess woken = device_.Launch({"event", "wake", "--wait"});
    const std::string said =
        woken.ReadErrorUntil([](const std::string& err) { return Matches(err, "unlocked\n"); },
                             std::chrono::seconds(30));
    EXPECT_TRUE(Matches(said,
                        "^(Zadedodu\\.exe \\[pid \\d+\\] is still running; waiting for it to "
                        "end\n)?Zadedodu\\.exe \\[pid \\d+\\] is waiting for the device to be "
                        "unlocked\n$"))
        << said;
    WaitForLockScreen();
    EXPECT_TRUE(Matches(Tool({"status"}).out, "\nlocked: an authentication is pending\n"));
    EXPECT_TRUE(Matches(Tool({"status", "--json"}).out, "\"locked\": true"));

    ASSERT_EQ(Tool({"type", kPasswordField, kOwnerPassword}).code, 0);
    ASSERT_EQ(Tool({"menu", "ok"}).code, 0);
    const ToolResult ended = woken.Finish();
    EXPECT_EQ(ended.code, 0) << ended.err;
    EXPECT_TRUE(
        Matches(ended.out, "^Zadedodu\\.exe \\[pid \\d+\\] \"AppRunAfterWakeup\": exit 0\n$"))
        << ended.out;
    EXPECT_TRUE(Matches(Tool({"status"}).out, "\nnot locked\n"));
}

TEST_F(LockTest, TwoEventsAtOnceShowOneLockScreen) {
    SetUpLockingDevice();
    device_.RegSet("HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration", "SDCR", "REG_SZ", "yes");
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    ASSERT_EQ(Tool({"card", "remove"}).code, 0);
    WaitForLockScreen();
    const std::string json = Tool({"screen", "--json"}).out;
    EXPECT_TRUE(Matches(json, "\"template_id\": 103")) << json;
    EXPECT_FALSE(Matches(json, "\"template_id\": 103[\\s\\S]*\"template_id\": 103")) << json;

    ASSERT_EQ(Tool({"type", kPasswordField, "secret1"}).code, 0);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    const std::string ended = EndedPrograms();
    EXPECT_TRUE(Matches(ended, "\"AppRunAfterWakeup\" \\(event wake\\): exit 0\n")) << ended;
    EXPECT_TRUE(Matches(ended,
                        "\"AppRunDeviceChange /REMOVE DSK1:\" \\(event device-remove DSK1:\\): "
                        "exit 0\n"))
        << ended;
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
}

TEST_F(LockTest, KillingTheHostDuringALockBringsTheLockScreenBack) {
    SetUpLockingDevice();
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    WaitForLockScreen();
    const int host = HostPid();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    WaitForScreen([&](const std::string& t) {
        return HostPid() != host && HostPid() != 0 && Matches(t, "\\(template 103\\)");
    });
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");
    // The program that asked for the lock is still waiting for its answer.
    EXPECT_TRUE(Matches(Tool({"ps"}).out, "\"AppRunAfterWakeup\" \\(event wake\\): running"))
        << Tool({"ps"}).out;

    ASSERT_EQ(Tool({"type", kPasswordField, "secret1"}).code, 0);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    EXPECT_TRUE(Matches(EndedPrograms(), "\"AppRunAfterWakeup\" \\(event wake\\): exit 0\n"));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
}

// The program behind the lock screen gets nothing while the host is gone: whatever is tried the
// moment the host is killed is refused, or goes to the next host's lock screen, and only the
// password gives the program its screen back, untouched.
TEST_F(LockTest, AProgramBehindTheLockGetsNoInputWhenTheHostIsKilled) {
    SetUpLockingDevice();
    ASSERT_EQ(Tool({"start", "pick_probe.exe"}).code, 0);
    WaitForScreen([](const std::string& t) { return Matches(t, "\"Picked: none\""); });
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    WaitForLockScreen();
    const int host = HostPid();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    // Picks the program would show at once, and that a lock screen has no control for.
    const std::vector<std::string> tries[] = {
        {"pick", "101", "2"}, {"pick", "102", "1"}, {"type", "101", "x"}, {"pick", "101", "3"}};
    for (const auto& args : tries) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolResult tried = Tool(args);
        const bool refused = tried.code != 0 && Matches(tried.err, "the device is locked");
        const bool to_the_lock = tried.code != 0 && Matches(tried.err, "no control 10[12]");
        EXPECT_TRUE(refused || to_the_lock) << tried.out << tried.err;
        EXPECT_FALSE(Matches(tried.out, "Colour:|Number:")) << tried.out;
    }
    WaitForScreen([&](const std::string& t) {
        return HostPid() != host && HostPid() != 0 && Matches(t, "\\(template 103\\)");
    });

    ASSERT_EQ(Tool({"type", kPasswordField, "guess"}).code, 0);
    ASSERT_EQ(Tool({"menu", kOk}).code, 0);
    ASSERT_EQ(Tool({"answer", "ok"}).code, 0);
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");
    ASSERT_EQ(Tool({"type", kPasswordField, std::string(5, '\b') + kOwnerPassword}).code, 0);
    const ToolResult unlocked = Tool({"menu", kOk});
    ASSERT_EQ(unlocked.code, 0) << unlocked.err;
    // The program's screen comes back as it was: none of the picks reached it.
    WaitForScreen([](const std::string& t) { return Matches(t, "\"Picked: none\""); });
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
}

// A program that never asked for the display still shows what it shows: Zadedodu's message box
// for a verification that could not be done reaches the screen and ends the program when
// answered, the lock record left pending.
TEST_F(LockTest, AProgramsMessageBoxReachesTheScreenAndIsAnswered) {
    SetUpLockingDevice();
    device_.RegSet("HKLM\\Comm\\Zadedodu\\LASSD\\LAP", "ActiveLap", "REG_SZ", "no_such_lap");
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    const std::string box =
        WaitForScreen([](const std::string& t) { return Matches(t, "Error in VerifyUser"); });
    EXPECT_TRUE(Matches(box, "\"Warnning\"")) << box;
    EXPECT_TRUE(Matches(Tool({"ps"}).out, "\"AppRunAfterWakeup\" \\(event wake\\): running"));
    ASSERT_EQ(Tool({"answer", "ok"}).code, 0);
    EXPECT_TRUE(Matches(EndedPrograms(), "\"AppRunAfterWakeup\" \\(event wake\\): exit 0\n"));
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");
}

TEST_F(LockTest, InputThatCannotBeDoneIsRefused) {
    SetUpLockingDevice();
    const ToolResult nothing = Tool({"click", "4242"});
    EXPECT_EQ(nothing.code, 1);
    EXPECT_TRUE(Matches(nothing.err, "the Start screen has no shortcut 4242")) << nothing.err;
    EXPECT_EQ(Tool({"tap", "x", "1"}).code, 2);
    EXPECT_EQ(Tool({"answer", "maybe"}).code, 1);
    EXPECT_EQ(Tool({"key", "f13"}).code, 2);

    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    WaitForLockScreen();
    const ToolResult missing = Tool({"click", "4242"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(Matches(missing.err, "no control 4242")) << missing.err;
    const ToolResult no_box = Tool({"answer", "ok"});
    EXPECT_EQ(no_box.code, 1);
    EXPECT_TRUE(Matches(no_box.err, "no message box")) << no_box.err;
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");
}

}  // namespace
}  // namespace handheld::testing
