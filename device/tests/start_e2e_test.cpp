// Starting programs as a person does, on a running device driven through the handheld tool: with
// no program's window in front the screen is the shell's Start screen, a shortcut for every
// installed program that has windows; a tap or a click on one starts its program; `start` starts
// one without waiting for it. Every window of a program, a lock screen included, stays above the
// Start screen. start_probe.exe (an icon and a dialog that shows its command line until Done) is
// the program a person copied onto the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

constexpr char kProbe[] = "start_probe.exe";
constexpr char kDone[] = "1";
constexpr char kSettings[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings";

// What the Start screen lists once the suite is installed and the probe is copied: the installed
// programs with windows, by name. Zadedodu.exe is installed too and has no window of its own.
const std::vector<std::string> kListed = {"Start_probe", "Tarvel"};

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

int Count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

struct Shortcut {
    std::string id;
    std::string name;
    int x = 0;  // the middle of its cell, in screen pixels
    int y = 0;
};

// The shortcuts of a Start screen's outline, in the order shown.
std::vector<Shortcut> Shortcuts(const std::string& screen) {
    static const std::regex line(R"re(\n  shortcut (\d+) "([^"]*)" @(\d+),(\d+) (\d+)x(\d+))re");
    std::vector<Shortcut> found;
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        found.push_back({m[1], m[2], std::stoi(m[3]) + std::stoi(m[5]) / 2,
                         std::stoi(m[4]) + std::stoi(m[6]) / 2});
    }
    return found;
}

std::vector<std::string> Names(const std::string& screen) {
    std::vector<std::string> names;
    for (const Shortcut& s : Shortcuts(screen)) {
        names.push_back(s.name);
    }
    return names;
}

class StartScreenTest : public ::testing::Test {
  protected:
    StartScreenTest()
        : device_(*platform::clock::FromSystemTime(SYSTEMTIME{2030, 3, 0, 4, 10, 0, 0, 0},
                                                   /*local=*/true)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }
    ToolResult OnTerminal(std::vector<std::string> args) const {
        return device_.OnTerminal(std::move(args));
    }

    // A running device with the suite installed and the probe copied onto it.
    void SetUpDevice() const {
        device_.Boot();
        InstallWithProbe();
    }

    void InstallWithProbe() const {
        device_.InstallSuite();
        ASSERT_TRUE(device_.CopyProgram(kProbe));
    }

    Shortcut ProbeShortcut() const {
        for (const Shortcut& s : Shortcuts(Tool({"screen"}).out)) {
            if (s.name == "Start_probe") {
                return s;
            }
        }
        ADD_FAILURE() << "no shortcut for the probe";
        return {};
    }

    std::string WaitForProbe(const std::string& command_line) const {
        return device_.WaitForScreen([&](const std::string& t) {
            return Matches(t, "\"Command line: " + command_line + "\"");
        });
    }

    // Presses the probe's Done; the Start screen comes back.
    void EndProbe() const {
        const ToolResult done = Tool({"click", kDone});
        ASSERT_EQ(done.code, 0) << done.err;
        device_.WaitForScreen(IsStartScreen);
    }

    TestDevice device_;
};

TEST_F(StartScreenTest, ListsTheInstalledProgramsWithWindowsAndFollowsTheFolder) {
    device_.Boot();
    const std::string bare = Tool({"screen"}).out;
    EXPECT_TRUE(IsStartScreen(bare)) << bare;
    EXPECT_TRUE(Matches(bare, "static \"No programs are installed.\"")) << bare;

    InstallWithProbe();
    const std::string listed = Tool({"screen"}).out;
    EXPECT_TRUE(IsStartScreen(listed)) << listed;
    EXPECT_EQ(Names(listed), kListed) << listed;
    EXPECT_FALSE(Matches(listed, "Zadedodu")) << listed;
    // The shortcut names its program and shows the program's own icon, read from its file.
    const std::string json = Tool({"screen", "--json"}).out;
    EXPECT_TRUE(Matches(json,
                        R"("image": \{\s*"height": 32,\s*"id": 101,\s*"kind": "icon",\s*)"
                        R"("module": "start_probe.exe",\s*"width": 32\s*\},\s*"kind": "shortcut",)"
                        R"(\s*"program": "start_probe.exe",)"))
        << json;

    // The Start screen turns at once, though the programs behind it have no window to turn.
    for (const char* width : {"\"width\": 320", "\"width\": 240"}) {
        const ToolResult turned = Tool({"rotate"});
        EXPECT_EQ(turned.code, 0) << turned.err;
        EXPECT_TRUE(Matches(Tool({"screen", "--json"}).out, width));
    }

    std::filesystem::remove(device_.root() / "Windows" / kProbe);
    std::vector<std::string> rest = kListed;
    std::erase(rest, "Start_probe");
    EXPECT_EQ(Names(Tool({"screen"}).out), rest);
    // Never set up: removed without a question.
    ASSERT_EQ(Tool({"uninstall", "--wait"}).code, 0);
    const std::string removed = Tool({"screen"}).out;
    EXPECT_TRUE(Matches(removed, "static \"No programs are installed.\"")) << removed;
}

TEST_F(StartScreenTest, StartPrintsTheProcessIdAndLeavesTheProgramRunning) {
    SetUpDevice();
    const ToolResult started = Tool({"start", kProbe, "hello", "there"});
    ASSERT_EQ(started.code, 0) << started.err;
    std::smatch pid;
    ASSERT_TRUE(std::regex_match(started.out, pid, std::regex(R"((\d+)\n)"))) << started.out;
    EXPECT_TRUE(Matches(Tool({"ps"}).out, "start_probe\\.exe \\[pid " + pid[1].str() +
                                              "\\] \"hello there\" \\(run\\): running"));
    WaitForProbe("hello there");
    EndProbe();
    EXPECT_TRUE(Matches(Tool({"ps", "--wait"}).out,
                        "\\[pid " + pid[1].str() + "\\] \"hello there\" \\(run\\): exit 0\n"));

    const struct {
        std::vector<std::string> args;
        int code;
        const char* error;
    } refused[] = {
        {{"start"}, 2, "usage: .*start PROGRAM"},
        {{"start", "no_such.exe"}, 1, "cannot start no_such\\.exe: not installed in the device"},
    };
    for (const auto& c : refused) {
        const ToolResult r = Tool(c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_TRUE(Matches(r.err, c.error)) << r.err;
    }
}

TEST_F(StartScreenTest, ATapOrAClickOnAShortcutStartsItsProgram) {
    SetUpDevice();
    const Shortcut probe = ProbeShortcut();
    const std::vector<std::string> ways[] = {
        {"tap", std::to_string(probe.x), std::to_string(probe.y)},
        {"click", probe.id},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way[0]);
        const ToolResult tapped = OnTerminal(way);
        ASSERT_EQ(tapped.code, 0) << tapped.err;
        EXPECT_TRUE(Matches(tapped.out, "^started start_probe\\.exe \\[pid \\d+\\]\n"))
            << tapped.out;
        EXPECT_EQ(Count(Tool({"ps"}).out, "start_probe\\.exe .*\\(start screen\\): running"), 1);
        WaitForProbe("");
        EndProbe();
    }
    EXPECT_EQ(Count(Tool({"ps", "--wait"}).out, "\\(start screen\\): exit 0\n"), 2);

    // Beside every shortcut a tap does nothing; what the Start screen does not have is refused.
    const ToolResult beside = OnTerminal({"tap", "120", "310"});
    EXPECT_EQ(beside.code, 0) << beside.err;
    EXPECT_TRUE(IsStartScreen(beside.out)) << beside.out;
    EXPECT_FALSE(Matches(beside.out, "started")) << beside.out;
    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"click", "99"}, "the Start screen has no shortcut 99"},
        {{"key", "enter"}, "no program is on the screen"},
        {{"type", "abc"}, "no program is on the screen"},
    };
    for (const auto& c : refused) {
        const ToolResult r = Tool(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Matches(r.err, c.error)) << r.err;
    }
    EXPECT_EQ(Count(Tool({"ps"}).out, "start_probe"), 2);
}

TEST_F(StartScreenTest, DialogsAndTheLockScreenStayAboveTheStartScreen) {
    device_.BootWithSuite();
    ASSERT_TRUE(device_.CopyProgram(kProbe));
    device_.RegSet(kSettings, "AutoLock", "REG_SZ", "Power off");
    const Shortcut probe = ProbeShortcut();

    // A program's dialog covers the Start screen: a tap where a shortcut is goes to the dialog.
    ASSERT_EQ(Tool({"start", kProbe, "first"}).code, 0);
    WaitForProbe("first");
    const ToolResult covered =
        OnTerminal({"tap", std::to_string(probe.x), std::to_string(probe.y)});
    EXPECT_FALSE(Matches(covered.out, "started")) << covered.out;
    EXPECT_FALSE(IsStartScreen(covered.out)) << covered.out;
    EXPECT_EQ(Count(Tool({"ps"}).out, "start_probe"), 1);
    EndProbe();

    // So does the lock screen: the shortcut's id is no control of it.
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    const std::string locked = device_.WaitForScreen(
        [](const std::string& t) { return Matches(t, "\\(template 103\\)"); });
    EXPECT_FALSE(IsStartScreen(locked)) << locked;
    const ToolResult click = Tool({"click", probe.id});
    EXPECT_EQ(click.code, 1);
    EXPECT_TRUE(Matches(click.err, "no control " + probe.id)) << click.err;
    EXPECT_EQ(Count(Tool({"ps"}).out, "start_probe"), 1);

    ASSERT_EQ(Tool({"type", "1008", kOwnerPassword}).code, 0);
    const ToolResult unlocked = OnTerminal({"menu", "40003"});
    ASSERT_EQ(unlocked.code, 0) << unlocked.err;
    EXPECT_TRUE(IsStartScreen(unlocked.out)) << unlocked.out;
}

}  // namespace
}  // namespace handheld::testing
