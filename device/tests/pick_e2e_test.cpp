// Picking from a combo or list box on a running device: pick_probe.exe shows a combo box (101,
// four colours) and a list box (102, three numbers) and says what was picked; the person picks
// through the handheld tool, and a pick the window cannot take is refused with the reason and
// changes nothing.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "tool_runner.h"

namespace handheld::testing {
namespace {

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

TEST(PickTest, APickReachesTheProgramAndABadOneIsRefused) {
    TestDevice device(1'900'000'000'000);
    device.Boot();
    // `run` comes back when the program ends, which the test's last click does.
    auto ran = std::async(std::launch::async, [&] {
        return device.Tool({"run", "pick_probe.exe"});
    });
    device.WaitForScreen([](const std::string& t) { return Matches(t, "\"Picked: none\""); });

    const ToolResult colour = device.OnTerminal({"pick", "101", "2"});
    ASSERT_EQ(colour.code, 0) << colour.err;
    EXPECT_TRUE(Matches(colour.out, "\"Colour: Blue\"")) << colour.out;
    const ToolResult number = device.OnTerminal({"pick", "102", "1"});
    ASSERT_EQ(number.code, 0) << number.err;
    EXPECT_TRUE(Matches(number.out, "\"Number: Two\"")) << number.out;
    const std::string json = device.Tool({"screen", "--json"}).out;
    EXPECT_TRUE(Matches(json, "\"id\": 101,[\\s\\S]*?\"selection\": 2,")) << json;

    const struct {
        std::vector<std::string> args;
        int code;
        const char* error;
    } refused[] = {
        {{"pick", "101", "4"}, 1, "control 101 has 4 item\\(s\\): no item 4"},
        {{"pick", "102", "3"}, 1, "control 102 has 3 item\\(s\\): no item 3"},
        {{"pick", "103", "0"}, 1, "control 103 is not a combo or list box"},
        {{"pick", "4242", "0"}, 1, "no control 4242"},
        {{"pick", "101", "-1"}, 1, "\"item\" is out of range"},
        {{"pick", "101", "99999999999"}, 2, "usage: .*pick ID ITEM"},
        {{"pick", "101"}, 2, "usage: .*pick ID ITEM"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
        const ToolResult r = device.Tool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(Matches(r.err, c.error)) << r.err;
    }
    // Refused picks changed nothing.
    const std::string after = device.Tool({"screen"}).out;
    EXPECT_TRUE(Matches(after, "\"Number: Two\"")) << after;
    EXPECT_EQ(device.Tool({"screen", "--json"}).out, json);

    ASSERT_EQ(device.Tool({"click", "1"}).code, 0);
    const ToolResult ended = ran.get();
    EXPECT_EQ(ended.code, 0) << ended.err;
}

}  // namespace
}  // namespace handheld::testing
