// Debugger output and the debug check's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kernel_test_support.h"
#include "platform/host/debug.h"

namespace {

using DebugTest = kernel_test::DeviceTest;

TEST_F(DebugTest, DebugCheckReportsInTheFixedFormatAndReturnsWithoutADebugger) {
    // The checks below need DEBUGCHK_AT to return, which the test name ties to having no debugger
    // attached.
    ASSERT_FALSE(IsDebuggerPresent());
    const struct {
        const char16_t* file;
        int line;
        const char16_t* text;
    } cases[] = {
        {u"setup", 139, u"Unknown: DEBUGCHK failed in file setup at line 139 \r\n"},
        {u"enroll", 57, u"Unknown: DEBUGCHK failed in file enroll at line 57 \r\n"},
        {u"lap_qz", 3222, u"Unknown: DEBUGCHK failed in file lap_qz at line 3222 \r\n"},
    };
    for (const auto& c : cases) {
        // The text is the module name, then the file and line, with a space before the closing
        // CRLF.
        EXPECT_EQ(platform::DebugCheckText(u"Unknown", c.file, c.line), c.text);
    }
    ::testing::internal::CaptureStderr();
    DEBUGCHK_AT(1 + 1 == 2, u"setup", 1);  // holds: no report
    DEBUGCHK_AT(false, u"setup", 229);     // fails: reported, and we are still here
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unknown: DEBUGCHK failed in file setup at line 229 \r\n");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The log line carries the test program's name before the report; find allows anything around
    // it.
    EXPECT_NE(lines[0].find("platform_kernel_tests: Unknown: DEBUGCHK failed in file setup at "
                            "line 229 "),
              std::string::npos);

    // A very long source name is cut, not allowed to overrun.
    const std::u16string long_name(2000, u'n');
    EXPECT_LT(platform::DebugCheckText(u"Unknown", long_name.c_str(), 1).size(), 512u);
    // A null string must be ignored, not dereferenced.
    OutputDebugStringW(nullptr);
}

TEST_F(DebugTest, AnOutputWatchHearsItsOwnThreadWhileTheDeviceLogStillGetsEveryText) {
    std::vector<std::string> outer_heard;
    std::vector<std::string> inner_heard;
    {
        const platform::ScopedDebugOutputWatch outer(
            [&](std::string_view text) { outer_heard.emplace_back(text); });
        OutputDebugStringW(u"one\r\n");
        {
            const platform::ScopedDebugOutputWatch inner(
                [&](std::string_view text) { inner_heard.emplace_back(text); });
            // While inner exists, only inner hears this thread, so outer gets nothing of "two".
            OutputDebugStringW(u"two");
        }
        // Output from another thread reaches neither watch, only the device log.
        std::thread([] { OutputDebugStringW(u"elsewhere"); }).join();
    }
    // With both watches gone, this text goes only to the log.
    OutputDebugStringW(u"after");
    EXPECT_EQ(outer_heard, std::vector<std::string>{"one\r\n"});
    EXPECT_EQ(inner_heard, std::vector<std::string>{"two"});
    const auto lines = LogLines();
    for (const char* text : {"one", "two", "elsewhere", "after"}) {
        EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        })) << text;
    }
}

}  // namespace
