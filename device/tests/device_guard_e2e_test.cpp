// What a device runs, on a device as a person boots it: its installed programs and the platform's
// own, never the build's test programs; and one authentication host, however many are started.
#include <gtest/gtest.h>

#include <regex>

#include "tool_runner.h"

namespace handheld::testing {
namespace {

bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

int HostPid(const TestDevice& device) {
    std::smatch match;
    const std::string status = device.Tool({"status"}).out;
    if (std::regex_search(status, match, std::regex(R"(authentication host: pid (\d+))"))) {
        return std::stoi(match[1]);
    }
    return 0;
}

TEST(DeviceGuard, ADefaultDeviceRunsNoTestProgramOfTheBuild) {
    TestDevice device(1'900'000'000'000);
    device.WithoutTestPrograms();
    device.BootWithSuite();
    // The platform's own are found: the authentication host runs.
    EXPECT_GT(HostPid(device), 0);
    for (const char* helper : {"kernel_child.exe", "device_probe.exe", "sms_sender.exe",
                               "pick_probe.exe", "kernel_module_a.dll", "test_lap.dll"}) {
        SCOPED_TRACE(helper);
        const ToolResult started = device.Tool({"start", helper});
        EXPECT_EQ(started.code, 1);
        EXPECT_TRUE(Matches(started.err, "not installed in the device")) << started.err;
    }
    // What is installed runs.
    EXPECT_EQ(device.Tool({"start", "tarvel.exe"}).code, 0);
}

TEST(DeviceGuard, ASecondAuthenticationHostRefusesToStart) {
    TestDevice device(1'900'000'000'000);
    device.Boot();
    const int host = HostPid(device);
    ASSERT_GT(host, 0);
    const ToolResult second = device.Tool({"run", "lasshost.exe"});
    EXPECT_EQ(second.code, 1);
    EXPECT_TRUE(Matches(device.Tool({"log"}).out,
                        "lasshost.exe: an authentication host already runs in this device: this "
                        "one does not start\n"));
    EXPECT_EQ(HostPid(device), host);
}

}  // namespace
}  // namespace handheld::testing
