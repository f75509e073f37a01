// The configuration sheet on a running device, used as the owner uses it: "Configure" in tarvel's
// main dialog, the password, a click on the sheet, and the device behaving differently afterwards
// (the storage card's removal no longer locks; a call during a Lock Now lock is dropped).
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

using Json = nlohmann::json;

constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kConfiguration[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration";
// The main dialog's "Configure", the verify dialog's field and OK, the lock screen's field and OK.
constexpr char kConfigure[] = "32781";
constexpr char kVerifyField[] = "1096";
constexpr char kDialogOk[] = "32785";
constexpr char kLockField[] = "1008";
constexpr char kLockOk[] = "40003";
// Lock Criteria's "On SD Card Removal"; When Locked's kind of lock and "Disabled Inbound Phone
// Calls".
constexpr char kSdCardRemoval[] = "1064";
constexpr char kBlockCalls[] = "1137";
constexpr char kStranger[] = "+15559990000";

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

// The node of `kind` in a `screen --json` tree, or null.
const Json* FindKind(const Json& node, const std::string& kind) {
    if (node.is_object() && node.value("kind", "") == kind) {
        return &node;
    }
    if (node.is_object() || node.is_array()) {
        for (const Json& child : node) {
            if (const Json* found = FindKind(child, kind); found != nullptr) {
                return found;
            }
        }
    }
    return nullptr;
}

class ConfigurationTest : public ::testing::Test {
  protected:
    ConfigurationTest()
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

    // Tarvel's main dialog, then "Configure" and the password: the sheet on Lock Criteria.
    std::string OpenSheet() const {
        EXPECT_EQ(Tool({"start", "tarvel.exe"}).code, 0);
        WaitForTemplate(105);
        EXPECT_EQ(Tool({"menu", kConfigure}).code, 0);
        WaitForTemplate(118);
        EXPECT_EQ(Tool({"type", kVerifyField, kOwnerPassword}).code, 0);
        const ToolResult verified = OnTerminal({"menu", kDialogOk});
        EXPECT_EQ(verified.code, 0) << verified.err;
        EXPECT_TRUE(Matches(verified.out, "Configuration")) << verified.out;
        EXPECT_TRUE(Matches(verified.out, R"(\[Lock Criteria\] When Locked)")) << verified.out;
        return verified.out;
    }

    // Taps the tab of the sheet in front with this title, where the screen shows it.
    std::string ChooseTab(const std::string& title) const {
        const Json screen = Json::parse(Tool({"screen", "--json"}).out);
        const Json* tabs = FindKind(screen, "tabs");
        EXPECT_NE(tabs, nullptr) << screen.dump(2);
        if (tabs == nullptr) {
            return "";
        }
        const std::vector<std::string> items = (*tabs)["items"];
        const auto at = std::find(items.begin(), items.end(), title);
        EXPECT_NE(at, items.end()) << tabs->dump();
        const Json& rect = (*tabs)["rect"];
        const int index = static_cast<int>(at - items.begin());
        const int count = static_cast<int>(items.size());
        const int x =
            rect["x"].get<int>() + rect["width"].get<int>() * (2 * index + 1) / (2 * count);
        const int y = rect["y"].get<int>() + rect["height"].get<int>() / 2;
        const ToolResult tapped = OnTerminal({"tap", std::to_string(x), std::to_string(y)});
        EXPECT_EQ(tapped.code, 0) << tapped.err;
        return tapped.out;
    }

    // Leaves the sheet, then the main dialog; tarvel ends.
    void CloseTarvel() const {
        ASSERT_EQ(Tool({"key", "escape"}).code, 0);
        WaitForTemplate(105);
        ASSERT_EQ(Tool({"key", "escape"}).code, 0);
        const std::string ps = Tool({"ps", "--wait"}).out;
        EXPECT_TRUE(Matches(ps, "tarvel\\.exe[^\n]*exit 0")) << ps;
    }

    void Unlock() const {
        ASSERT_EQ(Tool({"type", kLockField, kOwnerPassword}).code, 0);
        ASSERT_EQ(Tool({"menu", kLockOk}).code, 0);
    }

    std::string Ring() const {
        const ToolResult rung = Tool({"call", "incoming", kStranger});
        EXPECT_EQ(rung.code, 0) << rung.err;
        return rung.out;
    }

    TestDevice device_;
};

TEST_F(ConfigurationTest, SwitchingCardRemovalOffStopsTheCardFromLocking) {
    device_.BootWithSuite();
    // As set up, taking the card out locks the device.
    ASSERT_EQ(Tool({"card", "remove"}).code, 0);
    WaitForTemplate(103);
    Unlock();
    device_.WaitForScreen(IsStartScreen);
    ASSERT_EQ(Tool({"card", "insert"}).code, 0);

    const std::string sheet = OpenSheet();
    EXPECT_TRUE(Matches(sheet, "checkbox 1064 \"On SD Card Removal\" checked")) << sheet;
    const ToolResult clicked = OnTerminal({"click", kSdCardRemoval});
    ASSERT_EQ(clicked.code, 0) << clicked.err;
    EXPECT_TRUE(Matches(clicked.out, "checkbox 1064 \"On SD Card Removal\" unchecked"))
        << clicked.out;
    EXPECT_EQ(device_.RegGet(kConfiguration, "SDCR"), "no");  // at once, with the sheet still up
    CloseTarvel();

    // The event-trigger program still runs for the removal, and ends without a lock.
    ASSERT_EQ(Tool({"card", "remove"}).code, 0);
    const std::string ps = Tool({"ps", "--wait"}).out;
    EXPECT_TRUE(Matches(ps,
                        "\"AppRunDeviceChange /REMOVE DSK1:\"[^\n]*\\(event device-remove "
                        "DSK1:\\): exit 0\n[\\s\\S]*"
                        "\"AppRunDeviceChange /REMOVE DSK1:\"[^\n]*: exit 0\n"))
        << ps;
    EXPECT_TRUE(IsStartScreen(Tool({"screen"}).out));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
}

TEST_F(ConfigurationTest, RefusingCallsWhenLockedLocallyDropsACallDuringLockNow) {
    device_.BootWithSuite();
    ASSERT_EQ(Tool({"start", "tarvel.exe"}).code, 0);
    WaitForTemplate(105);
    // As set up, a Lock Now lock lets calls ring.
    ASSERT_EQ(Tool({"menu", "Lock Now"}).code, 0);
    WaitForTemplate(103);
    const std::string before = Ring();
    EXPECT_TRUE(Matches(before, "^call #1 from \\+15559990000: ringing")) << before;
    Unlock();
    WaitForTemplate(105);
    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    Tool({"ps", "--wait"});

    OpenSheet();
    const std::string page = ChooseTab("When Locked");
    EXPECT_TRUE(Matches(page, R"(Lock Criteria \[When Locked\])")) << page;
    EXPECT_TRUE(Matches(page, "combobox 1249 \"Locally\"")) << page;
    EXPECT_TRUE(Matches(page, "checkbox 1137 \"Disabled Inbound Phone Calls\" unchecked")) << page;
    const ToolResult clicked = Tool({"click", kBlockCalls});
    ASSERT_EQ(clicked.code, 0) << clicked.err;
    EXPECT_EQ(device_.RegGet(kConfiguration, "whLocal"), "1");
    EXPECT_EQ(device_.RegGet(kConfiguration, "whoLocal"), "0");

    // Back in the main dialog (the password holds for the rest of the run), Lock Now.
    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    WaitForTemplate(105);
    ASSERT_EQ(Tool({"menu", "Lock Now"}).code, 0);
    WaitForTemplate(103);
    EXPECT_EQ(device_.RegGet(kGeneral, "LockType"), "By: Lock Now");
    EXPECT_EQ(Ring(), "call #2 from +15559990000: dropped\n");
    Unlock();
    WaitForTemplate(105);
    EXPECT_EQ(Ring(), "call #3 from +15559990000: ringing: nobody screens calls\n");
    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    EXPECT_TRUE(Matches(Tool({"call", "log"}).out, "#2 [^\n]*: dropped\n"));
}

}  // namespace
}  // namespace handheld::testing
