// The configuration program on a running device, opened as a person opens it: from the Start
// screen, or with `handheld start` as the installer's hooks start it for a removal.
#include <gtest/gtest.h>

#include <regex>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kUninstallPassword[] = "1306";
constexpr char kUninstallOk[] = "32785";
constexpr char kSettings[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings";
// The main dialog's Auto Lock box, the verify dialog's field and OK, the lock screen's field and
// OK.
constexpr char kAutoLock[] = "1000";
constexpr char kVerifyField[] = "1096";
constexpr char kDialogOk[] = "32785";
constexpr char kLockField[] = "1008";
constexpr char kLockOk[] = "40003";
// The main dialog's "..." of the lock time, and the time picker's hour, minute and AM/PM.
constexpr char kTimeButton[] = "1201";
constexpr char kTimeHour[] = "1341";
constexpr char kTimeMinute[] = "1342";
constexpr char kTimeHalf[] = "1204";

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

class TarvelTest : public ::testing::Test {
  protected:
    TarvelTest()
        : device_(*platform::clock::FromSystemTime(SYSTEMTIME{2030, 3, 0, 4, 10, 0, 0, 0},
                                                   /*local=*/true)) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }
    ToolResult OnTerminal(std::vector<std::string> args) const {
        return device_.OnTerminal(std::move(args));
    }

    std::string WaitForTemplate(int id) const {
        return device_.WaitForScreen([id](const std::string& t) {
            return Matches(t, "\\(template " + std::to_string(id) + "\\)");
        });
    }

    // The one line `ps` shows for tarvel once it has ended.
    std::string TarvelEnded() const {
        std::smatch line;
        const std::string ps = Tool({"ps", "--wait"}).out;
        return std::regex_search(ps, line, std::regex("tarvel\\.exe[^\n]*")) ? line.str() : ps;
    }

    TestDevice device_;
};

TEST_F(TarvelTest, RemovalWaitsForTheOwnersPassword) {
    device_.BootWithSuite();
    device_.RegSet(kGeneral, "Uninstall", "REG_DWORD", "1");

    const ToolResult started = Tool({"start", "tarvel.exe", "/unregister"});
    ASSERT_EQ(started.code, 0) << started.err;
    EXPECT_TRUE(Matches(started.out, "\\d+")) << started.out;
    const std::string dialog = WaitForTemplate(138);
    EXPECT_TRUE(Matches(dialog, "\"Ann Owner\"")) << dialog;
    EXPECT_TRUE(Matches(dialog, "\"ann@example.com\"")) << dialog;

    ASSERT_EQ(Tool({"menu", kUninstallOk}).code, 0);
    const std::string empty = Tool({"screen"}).out;
    EXPECT_TRUE(Matches(empty, "Please enter the password!")) << empty;
    ASSERT_EQ(Tool({"answer", "ok"}).code, 0);

    ASSERT_EQ(Tool({"type", kUninstallPassword, kOwnerPassword}).code, 0);
    ASSERT_EQ(Tool({"menu", kUninstallOk}).code, 0);
    EXPECT_TRUE(Matches(TarvelEnded(), "exit 0$")) << TarvelEnded();
    EXPECT_EQ(device_.RegGet(kGeneral, "Uninstall"), "1");
}

TEST_F(TarvelTest, TheStartScreenOpensTarvel) {
    device_.BootWithSuite();
    const std::string start = Tool({"screen"}).out;
    std::smatch shortcut;
    ASSERT_TRUE(std::regex_search(start, shortcut, std::regex(R"(shortcut (\d+) "Tarvel")")))
        << start;

    const ToolResult clicked = OnTerminal({"click", shortcut[1]});
    ASSERT_EQ(clicked.code, 0) << clicked.err;
    EXPECT_TRUE(Matches(clicked.out, "started tarvel\\.exe")) << clicked.out;
    WaitForTemplate(105);  // a set-up device opens on the main dialog

    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    EXPECT_TRUE(Matches(TarvelEnded(), "exit 0$")) << TarvelEnded();
    device_.WaitForScreen(IsStartScreen);
}

TEST_F(TarvelTest, MainDialogSettingsLockTheDevice) {
    device_.BootWithSuite();
    ASSERT_EQ(Tool({"start", "tarvel.exe"}).code, 0);
    WaitForTemplate(105);

    // The first protected change asks for the password; "Screen on" is stored as "Power off".
    ASSERT_EQ(Tool({"pick", kAutoLock, "1"}).code, 0);
    WaitForTemplate(118);
    ASSERT_EQ(Tool({"type", kVerifyField, kOwnerPassword}).code, 0);
    const ToolResult verified = OnTerminal({"menu", kDialogOk});
    ASSERT_EQ(verified.code, 0) << verified.err;
    EXPECT_TRUE(Matches(verified.out, "\\(template 105\\)")) << verified.out;
    EXPECT_EQ(device_.RegGet(kSettings, "AutoLock"), "Power off");

    // Now waking the device locks it, above the main dialog.
    ASSERT_EQ(Tool({"event", "wake"}).code, 0);
    WaitForTemplate(103);
    ASSERT_EQ(Tool({"type", kLockField, kOwnerPassword}).code, 0);
    ASSERT_EQ(Tool({"menu", kLockOk}).code, 0);
    WaitForTemplate(105);

    // Lock Now locks at once; the password brings the main dialog back in front.
    const ToolResult lock_now = Tool({"menu", "Lock Now"});
    ASSERT_EQ(lock_now.code, 0) << lock_now.err;
    WaitForTemplate(103);
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: Lock Now");
    ASSERT_EQ(Tool({"type", kLockField, kOwnerPassword}).code, 0);
    const ToolResult unlocked = Tool({"menu", kLockOk});
    ASSERT_EQ(unlocked.code, 0) << unlocked.err;
    WaitForTemplate(105);
    EXPECT_EQ(device_.RegGet(kGeneral, "LockState"), "no");

    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    EXPECT_TRUE(Matches(TarvelEnded(), "exit 0$")) << TarvelEnded();
}

TEST_F(TarvelTest, TheLockTimeChosenInThePickerLocksTheDevice) {
    device_.BootWithSuite();
    ASSERT_EQ(Tool({"start", "tarvel.exe"}).code, 0);
    WaitForTemplate(105);

    // "On Time:", then the time picker: 10:30 AM, half an hour after the device's 10:00.
    ASSERT_EQ(Tool({"pick", kAutoLock, "2"}).code, 0);
    WaitForTemplate(118);
    ASSERT_EQ(Tool({"type", kVerifyField, kOwnerPassword}).code, 0);
    ASSERT_EQ(Tool({"menu", kDialogOk}).code, 0);
    ASSERT_EQ(Tool({"click", kTimeButton}).code, 0);
    WaitForTemplate(127);
    ASSERT_EQ(Tool({"type", kTimeHour, "\b\b10"}).code, 0);
    ASSERT_EQ(Tool({"type", kTimeMinute, "\b\b30"}).code, 0);
    ASSERT_EQ(Tool({"pick", kTimeHalf, "0"}).code, 0);
    const ToolResult chosen = OnTerminal({"menu", kDialogOk});
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_TRUE(Matches(chosen.out, "\"10:30 AM\"")) << chosen.out;
    ASSERT_EQ(Tool({"key", "escape"}).code, 0);  // tarvel ends; the timer stays armed

    ASSERT_EQ(Tool({"clock", "set", "2030-03-04T10:31:00"}).code, 0);
    WaitForTemplate(103);
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: On Time");
    ASSERT_EQ(Tool({"type", kLockField, kOwnerPassword}).code, 0);
    ASSERT_EQ(Tool({"menu", kLockOk}).code, 0);
    device_.WaitForScreen(IsStartScreen);
}

TEST_F(TarvelTest, TheLengthWarningComesInFrontOfThePage) {
    device_.Boot();
    ASSERT_EQ(Tool({"radio", "on"}).code, 0);
    // The installation starts the first run on the screen.
    ASSERT_EQ(Tool({"install"}).code, 0);
    WaitForTemplate(123);
    ASSERT_EQ(Tool({"menu", "Start Here"}).code, 0);
    WaitForTemplate(119);
    const ToolResult typed = OnTerminal({"type", "1123", std::string(26, 'a')});
    EXPECT_TRUE(Matches(typed.out, "You have exeed the length!")) << typed.out;
    const ToolResult answered = OnTerminal({"answer", "ok"});
    ASSERT_EQ(answered.code, 0) << answered.err;
    EXPECT_TRUE(Matches(answered.out, "\\(template 119\\)")) << answered.out;
    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    EXPECT_TRUE(Matches(TarvelEnded(), "exit 0$")) << TarvelEnded();
}

}  // namespace
}  // namespace handheld::testing
