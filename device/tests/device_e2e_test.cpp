// The device end to end: booted in a temporary root and driven only through the handheld tool, with
// real processes and a fake clock that moves only when a test sets it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "http/client.h"
#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

namespace fs = std::filesystem;

// Registry keys the tests read and write: the lock suite's state and settings, the probe's
// records, and the timer registrations.
constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kConfiguration[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration";
constexpr char kTests[] = "HKLM\\Software\\DeviceTests";
// Timer registrations are values named after the program, holding its device time.
constexpr char kTimers[] = "HKLM\\System\\Notifications\\Timers";

// Milliseconds for a local wall time, with day of week and milliseconds left zero; the
// conversion's result is dereferenced unchecked.
std::int64_t LocalMs(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    return *platform::clock::FromSystemTime(
        SYSTEMTIME{year, month, 0, day, hour, minute, second, 0}, /*local=*/true);
}

// The line `--wait` prints for a program that ended.
std::string Ended(const std::string& program, const std::string& line, unsigned code = 0) {
    // Builds a pattern for one ended program; `program` is inserted as it is, so its "." matches
    // any character, while `line` must already be escaped, e.g. Ended("a.exe", "x") gives a.exe
    // \[pid \d+\] "x": exit 0.
    return program + " \\[pid \\d+\\] \"" + line + "\": exit " + std::to_string(code);
}

// A search, not a full match: patterns match anywhere unless they carry ^ or $.
bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

std::string Escaped(const std::string& text) {
    // Each regex special character is prefixed with a backslash ("$&" is the whole match), so
    // "/notify" becomes "\/notify"; quotes and spaces are not special and stay.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\/])");
    return std::regex_replace(text, special, R"(\$&)");
}

class DeviceTest : public ::testing::Test {
  protected:
    // Every test gets its own device whose clock starts at 2030-01-31 12:00 local time.
    DeviceTest() : device_(LocalMs(2030, 1, 31, 12, 0, 0)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }

    // Runs device_probe.exe with `line` in the device; it must end with 0.
    void Probe(const std::string& line) const {
        // The probe gets `line` as its one argument; a non-zero exit fails the test with the
        // tool's error output.
        const ToolResult ran = Tool({"run", "device_probe.exe", line});
        ASSERT_EQ(ran.code, 0) << line << ": " << ran.err;
    }

    // Expects `args --wait` to have started and ended exactly `program` with `line`, exit 0.
    void ExpectStarts(std::vector<std::string> args, const std::string& program,
                      const std::string& line) const {
        // With --wait the tool waits for the programs the action started and prints a line for
        // each that ended.
        args.push_back("--wait");
        const ToolResult result = Tool(args);
        ASSERT_EQ(result.code, 0) << result.err;
        // Anchored at both ends, so the output must be exactly one such line: one program, that
        // command line, exit 0.
        EXPECT_TRUE(Matches(result.out, "^" + Ended(program, Escaped(line)) + "\n$")) << result.out;
    }

    // Expects the tool's exact text for an action that started nothing.
    void ExpectNothingStarts(std::vector<std::string> args) const {
        args.push_back("--wait");
        const ToolResult result = Tool(args);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, "no program started\n");
    }

    // Kills the daemon as a crash would, and waits (bounded) until it has gone.
    void KillDaemon(int pid) const {
        // The pidfd is taken before the kill, so it stays tied to this process and its end cannot
        // be missed; it becomes readable once the process is gone.
        const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        ASSERT_GE(process, 0);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        pollfd gone{process, POLLIN, 0};
        // Waits at most ten seconds; 1 means the pidfd became readable.
        EXPECT_EQ(poll(&gone, 1, 10'000), 1);
        close(process);
        // Once the process has gone the device reports no daemon pid.
        ASSERT_EQ(device_.DaemonPid(), 0);
    }

    // Installs the suite, sets the device up, and makes the stock plugin verify (it answers at
    // once), so that a lock request returns and leaves its record behind.
    void SetUpSuite() const {
        const ToolResult installed = Tool({"install"});
        ASSERT_EQ(installed.code, 0) << installed.err;
        const ToolResult provisioned =
            Tool({"provision", "--password", "secret1", "--owner-name", "Ann Owner",
                  "--owner-email", "ann@example.com", "--phone", "5551234567"});
        ASSERT_EQ(provisioned.code, 0) << provisioned.err;
        device_.RegSet("HKLM\\Comm\\Zadedodu\\LASSD\\LAP", "ActiveLap", "REG_SZ", "lap_pw");
    }

    // Clears a lock straight in the registry rather than through the lock screen; an empty
    // LockType means no kind of lock.
    void Unlock() const {
        device_.RegSet(kGeneral, "LockState", "REG_SZ", "no");
        device_.RegSet(kGeneral, "TarvelLock", "REG_SZ", "no");
        device_.RegSet(kGeneral, "LockType", "REG_SZ", "");
    }

    TestDevice device_;
};

// A second boot on the same root, detached or in the foreground, is refused while one daemon holds
// it; a killed daemon leaves the root bootable, and the registry, the clock and the probe's
// registration survive into the next boot.
TEST_F(DeviceTest, OneDaemonPerRootCleanStopAndRestartAfterACrash) {
    EXPECT_EQ(Tool({"status"}).code, 1);
    device_.Boot();
    const ToolResult second = Tool({"boot", "--detach", "--port", "0"});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    const ToolResult foreground = Tool({"boot", "--port", "0"});
    EXPECT_EQ(foreground.code, 1);

    // Set before the crash so the reboot can show the clock was kept.
    ASSERT_EQ(Tool({"clock", "set", "2030-01-31T20:00:00"}).code, 0);
    device_.RegSet(kTests, "Marker", "REG_SZ", "kept");
    Probe("event device_probe.exe 11");

    const int pid = device_.DaemonPid();
    ASSERT_GT(pid, 0);
    KillDaemon(pid);
    // With the daemon dead the tool reports that no device runs.
    EXPECT_NE(Tool({"event", "wake"}).err.find("no device is running"), std::string::npos);

    device_.Boot();
    EXPECT_NE(device_.DaemonPid(), pid);
    EXPECT_EQ(device_.RegGet(kTests, "Marker"), "kept");
    EXPECT_EQ(Tool({"clock"}).out, "2030-01-31T20:00:00\n");
    ExpectStarts({"event", "wake"}, "device_probe.exe", "AppRunAfterWakeup");

    const ToolResult stopped = Tool({"stop"});
    EXPECT_EQ(stopped.code, 0) << stopped.err;
    EXPECT_EQ(Tool({"status"}).code, 1);
    // With nothing running, stopping again fails as status does.
    EXPECT_EQ(Tool({"stop"}).code, 1);
    const ToolResult log = Tool({"log"});
    EXPECT_NE(log.out.find("handheld: stopped"), std::string::npos) << log.out;
}

// The probe registers for several events and a notification named RadioGone; each action must then
// start it once with the command line the platform would give.
TEST_F(DeviceTest, EachEventStartsItsProgramsWithThePlatformsCommandLine) {
    device_.Boot();
    for (const char* event : {"2", "6", "7", "9", "11"}) {
        Probe(std::string("event device_probe.exe ") + event);
    }
    // RadioGone is the name passed back in the "/notify" line the radio actions produce.
    Probe("watch RadioGone");
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"event", "wake"}, "AppRunAfterWakeup"},
        {{"event", "sync-end"}, "AppRunAfterSync"},
        {{"event", "net-disconnect"}, "AppRunAtNetDisconnect"},
        {{"event", "rs232"}, "AppRunAtRs232Detect"},
        {{"card", "insert"}, "AppRunDeviceChange /ADD DSK1:"},
        {{"card", "remove"}, "AppRunDeviceChange /REMOVE DSK1:"},
        {{"device", "add", "WAP1:"}, "AppRunDeviceChange /ADD WAP1:"},
        {{"device", "remove", "USB2:"}, "AppRunDeviceChange /REMOVE USB2:"},
        {{"radio", "off"}, "/notify \"RadioGone\""},
    };
    // The probe appends each command line it starts with to the Started value, one per line, so
    // the expected text grows with each case.
    std::string started;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectStarts(c.args, "device_probe.exe", c.line);
        started += c.line + "\n";
        EXPECT_EQ(device_.RegGet(kTests, "Started"), started);
    }
    // The watched value did not change again, or changed to a value the condition refuses.
    ExpectNothingStarts({"radio", "off"});
    ExpectNothingStarts({"radio", "on"});
    // A change another process makes is seen by the device, too.
    device_.RegSet("HKLM\\System\\State\\Phone", "Cellular System Available", "REG_DWORD", "0");
    // The outside write starts the probe on its own; `ps --wait` shows it was started for the
    // RadioGone notification.
    const ToolResult seen = Tool({"ps", "--wait"});
    EXPECT_TRUE(Matches(seen.out,
                        "device_probe.exe \\[pid \\d+\\] \"/notify \"RadioGone\"\" "
                        "\\(notification RadioGone\\): exit 0\n$"))
        << seen.out;

    // Event 0 takes the program's event registrations away.
    Probe("event device_probe.exe 0");
    ExpectNothingStarts({"event", "wake"});
    ExpectNothingStarts({"card", "remove"});

    // Bad words never reach the device.
    EXPECT_EQ(Tool({"event", "reboot"}).code, 2);
    EXPECT_EQ(Tool({"device", "add", "DSK 1:"}).code, 2);
    EXPECT_EQ(Tool({"card", "eject"}).code, 2);
    EXPECT_EQ(Tool({"radio", "sideways"}).code, 2);
}

// A timer starts its program only once the clock reaches the set time, removes its registration
// before running it, and one missed while the daemon was stopped runs when it boots.
TEST_F(DeviceTest, ATimerRunsOnceAtItsDeviceTimeAndOneThatPassedWhileOffRunsAtBoot) {
    device_.Boot();
    ASSERT_EQ(Tool({"clock", "set", "2030-01-31T20:00:00"}).code, 0);
    Probe("timer device_probe.exe 2030-01-31T21:00:00");
    // One second early: nothing is due yet.
    ExpectNothingStarts({"clock", "set", "2030-01-31T20:59:59"});
    ExpectStarts({"clock", "set", "2030-01-31T21:00:00"}, "device_probe.exe", "AppRunAtTime");
    // One-shot: the registration went before the program ran.
    EXPECT_EQ(Tool({"reg", "get", kTimers, "device_probe.exe"}).code, 1);
    // A day later nothing runs again, since the registration is gone.
    ExpectNothingStarts({"clock", "set", "2030-02-01T21:00:00"});

    Probe("timer device_probe.exe 2030-02-02T08:00:00");
    ASSERT_EQ(Tool({"stop"}).code, 0);
    // The clock is moved while no daemon runs, a day past the registered time.
    ASSERT_EQ(Tool({"clock", "set", "2030-02-03T08:00:00"}).code, 0);
    device_.Boot();
    const ToolResult ran = Tool({"ps", "--wait"});
    EXPECT_TRUE(Matches(ran.out,
                        "device_probe.exe \\[pid \\d+\\] \"AppRunAtTime\" \\(timer\\): "
                        "exit 0\n$"))
        << ran.out;
}

// `run` needs a running device, exits with the program's own code, and reports a missing program
// both to the caller and in the device log.
TEST_F(DeviceTest, RunStartsAProgramOfTheDeviceAndExitsWithItsCode) {
    EXPECT_EQ(Tool({"run", "device_probe.exe", "exit 3"}).code, 1);  // no device yet
    device_.Boot();
    // Given as two words, the probe still exits with 3.
    EXPECT_EQ(Tool({"run", "device_probe.exe", "exit", "3"}).code, 3);
    EXPECT_EQ(Tool({"run", "device_probe.exe", "exit 0"}).code, 0);
    const ToolResult missing = Tool({"run", "nothere.exe"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("nothere.exe"), std::string::npos) << missing.err;
    EXPECT_EQ(Tool({"run"}).code, 2);
    // The last three log lines hold the failed start of the missing program.
    const ToolResult log = Tool({"log", "--tail", "3"});
    EXPECT_NE(log.out.find("cannot start nothere.exe"), std::string::npos) << log.out;
}

// Each hardware setting either changes the device's state or is refused and leaves the old value
// in place.
TEST_F(DeviceTest, TheHardwarePanelSetsTheDevicesState) {
    device_.Boot();
    EXPECT_EQ(Tool({"number", "set", "555 0100"}).code, 0);
    EXPECT_EQ(Tool({"number"}).out, "555 0100\n");
    // Text that is not a phone number is refused and the number stays.
    EXPECT_EQ(Tool({"number", "set", "call me"}).code, 1);
    EXPECT_EQ(Tool({"number"}).out, "555 0100\n");

    EXPECT_EQ(Tool({"owner", "set", "--name", "Ann Owner", "--email", "ann@example.com"}).code, 0);
    EXPECT_EQ(device_.RegGet("HKCU\\ControlPanel\\Owner", "Name"), "Ann Owner");
    EXPECT_EQ(device_.RegGet("HKCU\\ControlPanel\\Owner", "E-mail"), "ann@example.com");
    // A 250-character name is refused by the device, code 1; a missing --email is a usage error,
    // code 2; the name stays as before.
    EXPECT_EQ(Tool({"owner", "set", "--name", std::string(250, 'n'), "--email", "x@y.z"}).code, 1);
    EXPECT_EQ(Tool({"owner", "set", "--name", "A"}).code, 2);
    EXPECT_EQ(device_.RegGet("HKCU\\ControlPanel\\Owner", "Name"), "Ann Owner");

    EXPECT_EQ(Tool({"radio", "operator", "Sprint"}).code, 0);
    EXPECT_EQ(device_.RegGet("HKLM\\System\\State\\Phone", "Current Operator Name"), "Sprint");
    // A new device's radio is on.
    EXPECT_EQ(device_.RegGet("HKLM\\System\\State\\Phone", "Cellular System Available"), "1");

    // Times in another form are refused as usage; setting a valid time reports what it started,
    // here nothing.
    EXPECT_EQ(Tool({"clock", "set", "31.01.2030"}).code, 2);
    EXPECT_EQ(Tool({"clock", "set", "2030-01-31T08:15:00"}).out, "no program started\n");
    EXPECT_EQ(Tool({"clock"}).out, "2030-01-31T08:15:00\n");
}

// A restart ends every program still running and then announces start-up, which starts programs
// registered for it with the startup device's line.
TEST_F(DeviceTest, RestartEndsEveryProgramAndAnnouncesTheStartUp) {
    device_.Boot();
    Probe("event device_probe.exe 7");
    Probe("event device_probe.exe 2");
    // The sync-end probe takes the one hold and runs until the restart ends it; the restart's
    // probe finds none. The tool returns once the probe started, so wait (bounded) for the take.
    device_.RegSet(kTests, "Hold", "REG_DWORD", "1");
    ASSERT_EQ(Tool({"event", "sync-end"}).code, 0);
    // Bounded by 1000 reads rather than by a time; each read goes to the device.
    for (int i = 0; i < 1000 && device_.RegGet(kTests, "Hold") != "0"; ++i) {
    }
    ASSERT_EQ(device_.RegGet(kTests, "Hold"), "0");
    ExpectStarts({"event", "restart"}, "device_probe.exe", "AppRunDeviceChange /ADD WAP1:");
    const ToolResult ps = Tool({"ps"});
    // The held sync-end probe was ended by the restart, which gives it this exit code.
    EXPECT_TRUE(Matches(ps.out, "\"AppRunAfterSync\" \\(event sync-end\\): exit 2147483657\n"))
        << ps.out;
}

// Stopping the device ends a probe that still holds, and the log records its end.
TEST_F(DeviceTest, StopEndsTheProgramsThatStillRun) {
    device_.Boot();
    Probe("event device_probe.exe 11");
    device_.RegSet(kTests, "Hold", "REG_DWORD", "1");
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    const ToolResult stopped = Tool({"stop"});
    EXPECT_EQ(stopped.code, 0) << stopped.err;
    const std::string log = Tool({"log"}).out;
    EXPECT_TRUE(Matches(log, "device_probe.exe \\[pid \\d+\\] exit 2147483657\n")) << log;
}

// A wake starts Zadedodu.exe, which records a screen-on lock; the log shows its start and its
// clean exit.
TEST_F(DeviceTest, WakeLocksThroughZadedodu) {
    device_.Boot();
    SetUpSuite();
    ExpectStarts({"event", "wake"}, "Zadedodu.exe", "AppRunAfterWakeup");
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: Screen on");
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "yes");
    const std::string log = Tool({"log"}).out;
    EXPECT_TRUE(Matches(log, "\\[(\\d+)\\] Zadedodu.exe: start \"AppRunAfterWakeup\"")) << log;
    EXPECT_TRUE(Matches(log, "Zadedodu.exe: exit 0\n")) << log;
}

// Zadedodu.exe runs for every card change, but locks only on a removal with SDCR exactly "yes";
// "no", an insertion and "Yes" leave the device unlocked.
TEST_F(DeviceTest, StorageCardRemovalLocksOnlyWhenAsked) {
    device_.Boot();
    SetUpSuite();
    const struct {
        const char* sdcr;
        const char* action;
        const char* lock_type;
    } cases[] = {
        {"yes", "remove", "By: SD Card Removal"},
        {"no", "remove", ""},
        {"yes", "insert", ""},
        {"Yes", "remove", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdcr) + " " + c.action);
        // Cleared before each case so a lock from the case before does not carry over.
        Unlock();
        device_.RegSet(kConfiguration, "SDCR", "REG_SZ", c.sdcr);
        ExpectStarts({"card", c.action}, "Zadedodu.exe",
                     std::string("AppRunDeviceChange /") +
                         (std::string(c.action) == "remove" ? "REMOVE" : "ADD") + " DSK1:");
        EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), c.lock_type);
        // `*c.lock_type != 0` is true only for a non-empty lock kind, so LockState must be "yes"
        // exactly when a lock was expected.
        EXPECT_EQ(device_.RegGet(kGeneral, "LockState"), *c.lock_type != 0 ? "yes" : "no");
    }
}

// The radio going off starts Zadedodu.exe through the WirelessModeoff notification and locks; a
// second "off" changes nothing and starts nothing.
TEST_F(DeviceTest, WirelessModeOffLocks) {
    device_.Boot();
    SetUpSuite();
    ExpectStarts({"radio", "off"}, "Zadedodu.exe", "/notify \"WirelessModeoff\"");
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: Wireless Mode Off");
    ExpectNothingStarts({"radio", "off"});
    // Setting the operator name still works while the device stays locked.
    EXPECT_EQ(Tool({"radio", "operator", "Vodafone"}).code, 0);
    EXPECT_EQ(device_.RegGet("HKLM\\System\\State\\Phone", "Current Operator Name"), "Vodafone");
}

// The lock suite's timer locks at 21:00 and registers itself again for 21:00 the next day, so each
// day locks once.
TEST_F(DeviceTest, TheDailyTimerLocksAtItsTimeAndArmsTheNextDay) {
    device_.Boot();
    SetUpSuite();
    ASSERT_EQ(Tool({"clock", "set", "2030-01-31T20:59:00"}).code, 0);
    Probe("timer Zadedodu.exe 2030-01-31T21:00:00");
    ExpectStarts({"clock", "set", "2030-01-31T21:00:00"}, "Zadedodu.exe", "AppRunAtTime");
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: On Time");
    EXPECT_EQ(device_.RegGet(kTimers, "Zadedodu.exe"), "2030-02-01T21:00:00");

    // Cleared so the next day's run starts from an unlocked device.
    Unlock();
    ExpectNothingStarts({"clock", "set", "2030-02-01T20:59:59"});
    ExpectStarts({"clock", "set", "2030-02-01T21:00:00"}, "Zadedodu.exe", "AppRunAtTime");
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: On Time");
    EXPECT_EQ(device_.RegGet(kTimers, "Zadedodu.exe"), "2030-02-02T21:00:00");
}

// Installing runs the setup library's hooks: refused with no running device, rolled back when the
// install hook fails, and an uninstall refused by its hook leaves the program in place.
TEST_F(DeviceTest, InstallAndUninstallCallTheSetupLibrary) {
    // Without a running device a setup library has no screen to ask on: refused.
    const fs::path source = device_.root() / "suite";
    fs::create_directories(source);
    for (const char* name : {"Zadedodu.exe", "lap_pw.dll"}) {
        // The suite's program and library are copied from the build's program directory, with the
        // test hook library under the name installhook.dll.
        fs::copy_file(fs::path(HANDHELD_PROGRAM_DIR) / name, source / name);
    }
    fs::copy_file(fs::path(HANDHELD_PROGRAM_DIR) / "test_installhook.dll",
                  source / "installhook.dll");
    const std::string hooks = std::string(kTests) + "\\Hooks";
    const fs::path installed = device_.root() / "Windows" / "Zadedodu.exe";
    const ToolResult refused = Tool({"install", "--from", source.string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("running device's screen"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(installed));

    device_.Boot();
    // Install_Exit set to 1 makes the hook fail the install.
    device_.RegSet(hooks, "Install_Exit", "REG_DWORD", "1");
    const ToolResult rolled_back = Tool({"install", "--from", source.string()});
    EXPECT_EQ(rolled_back.code, 1);
    EXPECT_NE(rolled_back.out.find("rolled back"), std::string::npos) << rolled_back.out;
    EXPECT_FALSE(fs::exists(installed));

    device_.RegSet(hooks, "Install_Exit", "REG_DWORD", "0");
    ASSERT_EQ(Tool({"install", "--from", source.string()}).code, 0);
    EXPECT_TRUE(fs::exists(installed));

    // Uninstall_Init set to 1 makes the hook refuse the uninstall.
    device_.RegSet(hooks, "Uninstall_Init", "REG_DWORD", "1");
    EXPECT_EQ(Tool({"uninstall"}).code, 1);
    EXPECT_TRUE(fs::exists(installed));
    device_.RegSet(hooks, "Uninstall_Init", "REG_DWORD", "0");
    EXPECT_EQ(Tool({"uninstall"}).code, 0);
    EXPECT_FALSE(fs::exists(installed));
    // The hooks record each call in order: two install attempts, and two uninstall starts of which
    // only the second goes on to Uninstall_Exit.
    EXPECT_EQ(device_.RegGet(hooks, "Calls"),
              "Install_Init(\\Windows,first=1,previous=0,files=0);"
              "Install_Exit(\\Windows,failed=0,files=1);"
              "Install_Init(\\Windows,first=1,previous=0,files=0);"
              "Install_Exit(\\Windows,failed=0,files=1);"
              "Uninstall_Init(\\Windows,files=1);"
              "Uninstall_Init(\\Windows,files=1);"
              "Uninstall_Exit(,files=0);");
    // With nothing installed any more, uninstalling fails.
    EXPECT_EQ(Tool({"uninstall"}).code, 1);
}

// Bad requests sent straight to the daemon's HTTP port each get an error status with an "error"
// field in the body, and the daemon keeps running.
TEST_F(DeviceTest, BadRequestsAreAnsweredAndTheDeviceStaysUp) {
    device_.Boot();
    const http::Client client(device_.DaemonPort());
    // A 100000-character body must be refused as too large (413), a 3000-character path as too
    // long (414).
    const std::string big = "{\"event\": \"" + std::string(100000, 'w') + "\"}";
    const std::string long_path = "/" + std::string(3000, 'p');
    const struct {
        const char* method;
        const char* path;
        const char* body;
        int status;
    } cases[] = {
        {"POST", "/api/event", "", 400},
        {"POST", "/api/event", "not json", 400},
        {"POST", "/api/event", "[1,2]", 400},
        {"POST", "/api/event", "{}", 400},
        {"POST", "/api/event", R"({"event": 11})", 400},
        {"POST", "/api/event", R"({"event": "reboot"})", 400},
        {"POST", "/api/device", R"({"action": "add", "name": "x y"})", 400},
        {"POST", "/api/device", R"({"action": "eject", "name": "DSK1:"})", 400},
        {"POST", "/api/radio", R"({"on": "yes"})", 400},
        {"POST", "/api/radio", R"({"on": true, "operator": "X"})", 400},
        {"POST", "/api/clock", R"({"time": "2030-02-30T00:00:00"})", 400},
        {"POST", "/api/run", R"({"program": ""})", 400},
        {"POST", "/api/run", R"({"program": "nothere.exe"})", 404},
        {"POST", "/api/owner", R"({"name": "A"})", 400},
        {"GET", "/api/processes/abc", "", 400},
        {"GET", "/api/processes/999", "", 404},
        {"GET", "/api/processes/1?wait=-5", "", 400},
        {"GET", "/api/log?tail=x", "", 400},
        {"GET", "/api/nothing", "", 404},
        {"POST", "/api/event", big.c_str(), 413},
        {"GET", long_path.c_str(), "", 414},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body);
        // `big` and `long_path` outlive the loop, so the c_str pointers in the table stay valid.
        const auto result =
            std::string(c.method) == "GET" ? client.Get(c.path) : client.Post(c.path, c.body);
        // Fails only if no answer came back at all; the status is checked next.
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->status, c.status);
        EXPECT_NE(result->body.find("\"error\""), std::string::npos) << result->body;
    }
    EXPECT_EQ(Tool({"status"}).code, 0);
}

}  // namespace
}  // namespace handheld::testing
